/*
 * Both consoles deal with the file first and only then let ScriptConsole supply the line.
 */
#include "file_consoles.h"

#include <filesystem>

#include "files.h"

namespace testing_support {

bool FileWatchingConsole::next_line(std::string& gbk_line) {
  seen.push_back(read_bytes(file_name_));
  return ScriptConsole::next_line(gbk_line);
}

bool FileBreakingConsole::next_line(std::string& gbk_line) {
  if (++fetched_ == at_) {
    // The file has to go first: create_directory does not replace a regular file.
    std::filesystem::remove(file_name_);
    std::filesystem::create_directory(file_name_);
  }
  return ScriptConsole::next_line(gbk_line);
}

}  // namespace testing_support
