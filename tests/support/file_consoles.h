// Scripted consoles that look at or break an export file each time a screen
// fetches a typed line, so a test sees the file while a screen is running,
// or takes it away halfway through.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "script_console.h"

namespace testing_support {

// Notes what the file holds ("" when missing) before each line is fetched.
class FileWatchingConsole : public console::ScriptConsole {
 public:
  FileWatchingConsole(std::string_view input, std::string file_name)
      : ScriptConsole(input), file_name_(std::move(file_name)) {}
  bool next_line(std::string& gbk_line) override;

  std::vector<std::string> seen;  // the file before each line was fetched

 private:
  std::string file_name_;
};

// Replaces the file by a directory when the n-th line (counted from 1) is
// fetched, so that it cannot be opened from then on.
class FileBreakingConsole : public console::ScriptConsole {
 public:
  FileBreakingConsole(std::string_view input, std::string file_name, int at)
      : ScriptConsole(input), file_name_(std::move(file_name)), at_(at) {}
  bool next_line(std::string& gbk_line) override;

 private:
  std::string file_name_;
  int at_;
  int fetched_ = 0;
};

}  // namespace testing_support
