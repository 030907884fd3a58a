// A console that plays a prepared input script and keeps everything printed,
// for tests and the fuzzer. It behaves like a terminal edge whose input is a
// pipe: input is GBK bytes split into lines, and a pause takes one line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/console.h"

namespace console {

class ScriptConsole : public Console {
 public:
  explicit ScriptConsole(std::string_view input) : input_(input) {}

  void write(std::string_view gbk) override { output_.append(gbk); }
  void flush() override {}  // everything written is kept at once
  bool next_line(std::string& gbk_line) override;
  bool wait_key() override;

  const std::string& output() const { return output_; }
  // The script that no line fetch or pause has taken yet.
  std::string_view unread() const { return std::string_view(input_).substr(next_); }

 private:
  bool take_line(std::string& line);

  std::string input_;     // the whole script
  std::size_t next_ = 0;  // first byte not handed out yet
  std::string output_;    // everything written
};

}  // namespace console
