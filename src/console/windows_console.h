// The console of the Windows program: standard input and output, each of
// them a console window or redirected to a pipe or file.
//
// A console window gets its text as UTF-16, converted from GBK, so it shows
// right whatever code page it uses; typed lines come back as GBK, and a line
// that GBK cannot hold is dropped with the same message as on a UTF-8
// terminal. Redirected input and output pass their bytes unchanged. The
// escape sequences of clear and colours work once virtual terminal
// processing is on, which the console is given while the program runs.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/line_buffer.h"

namespace console {

class WindowsConsole : public Console {
 public:
  WindowsConsole();
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  void write(std::string_view gbk) override;
  void flush() override;
  bool next_line(std::string& gbk_line) override;
  bool wait_key() override;
  int exit_status() const override;

 private:
  void send(std::string_view gbk);            // converts for a window, writes all of it
  bool fill();                                 // reads more redirected input
  bool raw_line(std::string& line);            // one redirected line, unchanged
  bool console_line(std::string& gbk_line);    // one line typed in the window, as GBK
  bool read_key();                             // one key press in the window

  HANDLE input_;               // standard input
  HANDLE output_;              // standard output
  bool in_is_console_;         // input is a console window
  bool out_is_console_;        // output is a console window
  DWORD in_mode_ = 0;          // the input modes as found
  DWORD out_mode_ = 0;         // the output modes as found
  std::string out_;            // output not sent yet, GBK
  LineBuffer in_;              // redirected input read but not handed out yet
  std::string carry_;          // the first byte of a GBK character split between sends
  bool in_ended_ = false;      // input has ended (or failed)
};

}  // namespace console
