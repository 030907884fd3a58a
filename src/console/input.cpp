#include "console/input.h"

#include <string>

#include "console/installed.h"

namespace console {

namespace {
InputLine line;  // what the reads are working through
}  // namespace

void use(Console& c) {
  installed = &c;
  line = InputLine{};
}

InputLine& input_line() { return line; }

bool fetch_line(LineUse use) {
  line.pos = 0;
  installed->set_line_use(use);
  while (installed->next_line(line.text)) {
    // A zero byte cannot stand in a zero-terminated field: kept, it would
    // make a typed key differ from the text that is stored of it.
    std::erase(line.text, '\0');
    if (!line.text.empty()) return true;
  }
  line.text.clear();
  return false;
}

}  // namespace console
