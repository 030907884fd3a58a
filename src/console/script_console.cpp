/*
 * Hands out the script line by line from one position, so a pause uses up a line that the next
 * read would otherwise get.
 */
#include "console/script_console.h"

namespace console {

bool ScriptConsole::take_line(std::string& line) {
  if (next_ >= input_.size()) return false;
  std::size_t end = input_.find('\n', next_);
  // A last line without a line break runs to the end of the script.
  end = end == std::string::npos ? input_.size() : end + 1;
  line = input_.substr(next_, end - next_);
  next_ = end;
  return true;
}

bool ScriptConsole::next_line(std::string& gbk_line) { return take_line(gbk_line); }

bool ScriptConsole::wait_key() {
  std::string key;
  return take_line(key);
}

}  // namespace console
