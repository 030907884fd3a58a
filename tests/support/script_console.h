// A console that plays a prepared input script and keeps everything printed,
// for tests and the fuzzer. It behaves like a terminal edge whose input is a
// pipe: input is GBK bytes split into lines by the same reader the program
// uses, so a line too long to take is skipped with its message, and a
// pause takes one line.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/line_reader.h"

namespace console {

class ScriptConsole : public Console, private ByteSource {
 public:
  explicit ScriptConsole(std::string_view input) : input_(input) {}

  bool next_line(std::string& gbk_line) override;
  bool wait_key() override;

  // Everything printed so far.
  const std::string& output() {
    flush();
    return output_;
  }
  // The script that no line fetch or pause has taken yet.
  std::string unread() const;

 private:
  std::size_t read_some(std::span<char> buffer) override;
  void send(std::string_view gbk) override { output_.append(gbk); }

  std::string input_;        // the whole script
  std::size_t next_ = 0;     // first byte not given to the reader yet
  std::string output_;       // everything written
  LineReader lines_{*this};  // the script split into lines
};

}  // namespace console
