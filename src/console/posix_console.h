// The console of a POSIX terminal or pipe: standard input and output.
//
// Output is queued and sent when the queue is full, before every wait for
// input and at exit. On a UTF-8 terminal the GBK output is converted to
// UTF-8 and every typed line from UTF-8 to GBK before any read sees it;
// with any other codeset the bytes pass unchanged. A pause on a terminal
// takes one key press without Enter and without echo; on a pipe it takes one
// line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/gbk_edge.h"
#include "console/line_buffer.h"

namespace console {

enum class Encoding {
  gbk,   // bytes pass unchanged (C, POSIX or a GBK locale)
  utf8,  // the terminal speaks UTF-8
};

// The encoding of the terminal, from the user's locale.
Encoding encoding_from_locale();

class PosixConsole : public Console {
 public:
  PosixConsole(int in_fd, int out_fd, Encoding encoding, std::size_t out_capacity = 4096);
  ~PosixConsole() override;
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

  void write(std::string_view gbk) override;
  void flush() override;
  bool next_line(std::string& gbk_line) override;
  bool wait_key() override;
  int exit_status() const override;

 private:
  void send(std::string_view gbk);    // converts and writes out, all of it
  bool fill();                         // reads more input; false at its end
  bool raw_line(std::string& line);    // one line as typed, unconverted
  bool read_key();                     // one key press from the terminal

  int in_fd_;              // where input comes from
  int out_fd_;             // where output goes
  Encoding encoding_;      // whether the edge converts
  std::size_t capacity_;   // output queued before it is sent on its own
  bool in_is_tty_;         // input is a terminal: a pause takes a key press
  std::string out_;        // output not sent yet, GBK
  LineBuffer in_;          // input read but not handed out yet, as typed
  bool in_ended_ = false;  // input has ended (or failed)
  GbkToUtf8 to_utf8_;      // carries a split character between sends
};

}  // namespace console
