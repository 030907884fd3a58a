// The line that the reads are working through. Input is consumed a line at
// a time: every read takes from the current line and fetches the next one
// from the console when this one is used up.
#pragma once

#include <cstddef>
#include <string>

#include "platform/console.h"

namespace console {

struct InputLine {
  std::string text;     // the current line, GBK, with its line break
  std::size_t pos = 0;  // first byte not yet taken by a read

  bool used_up() const { return pos >= text.size(); }
  char peek() const { return text[pos]; }
};

// The current line of the installed console.
InputLine& input_line();

// Replaces the current line by the console's next one, read for `use`;
// false at end of input.
bool fetch_line(LineUse use = LineUse::text);

}  // namespace console
