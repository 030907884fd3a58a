/*
 * Feeds a prepared script to the line reader and turns the reader's results into console answers,
 * with next_ marking how much has been handed over.
 */
#include "script_console.h"

#include <algorithm>
#include <cstring>

namespace console {

std::size_t ScriptConsole::read_some(std::span<char> buffer) {
  // At the end of the script this is 0, which signals the end of input.
  std::size_t n = std::min(buffer.size(), input_.size() - next_);
  std::memcpy(buffer.data(), input_.data() + next_, n);
  next_ += n;
  return n;
}

bool ScriptConsole::next_line(std::string& gbk_line) {
  for (;;) {
    std::string_view line;
    switch (lines_.next(line)) {
      case LineReader::Got::line: gbk_line.assign(line); return true;
      case LineReader::Got::too_long:
        write(line_too_long);
        write("\n");
        break;
      case LineReader::Got::ended: return false;
    }
  }
}

bool ScriptConsole::wait_key() { return lines_.skip_line(); }

std::string ScriptConsole::unread() const {
  // Bytes the reader has buffered come before those it has not fetched.
  return std::string(lines_.pending()) + input_.substr(next_);
}

}  // namespace console
