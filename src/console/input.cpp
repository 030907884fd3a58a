#include "console/input.h"

#include "console/console.h"

namespace console {

namespace {
Console* installed = nullptr;  // the console that screens talk to
InputLine line;                // what the reads are working through
}  // namespace

void use(Console& c) {
  installed = &c;
  line = InputLine{};
}

Console& current() { return *installed; }

InputLine& input_line() { return line; }

bool fetch_line() {
  line.pos = 0;
  while (installed->next_line(line.text))
    if (!line.text.empty()) return true;
  line.text.clear();
  return false;
}

}  // namespace console
