// The console of the Windows program: standard input and output, each of
// them a console window or redirected to a pipe or file.
//
// A console window gets its text as UTF-16, converted from GBK, so it shows
// right whatever code page it uses; typed lines come back as GBK, and a line
// that GBK cannot hold is dropped with the same message as on a UTF-8
// terminal. Redirected input and output pass their bytes unchanged. The
// escape sequences of clear and colours work once virtual terminal
// processing is on, which the console is given while the program runs.
//
// As on POSIX, output is queued in 64 KiB and sent only when the queue is
// full, before the program waits for input or a key, and at the end;
// redirected input is read in 64 KiB blocks and split into lines in memory.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/line_reader.h"

namespace console {

class WindowsConsole : public Console, private ByteSource {
 public:
  WindowsConsole();
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  bool next_line(std::string& gbk_line) override;
  bool wait_key() override;
  void clear(std::string_view sequence) override;
  void finish() override;
  int exit_status() const override;

 private:
  std::size_t read_some(std::span<char> buffer) override;  // one block of redirected input
  void send(std::string_view gbk) override;   // converts for a window, writes all of it
  void write_file(std::string_view bytes);    // to a redirected output
  void write_window(std::wstring_view text);  // to a console window
  void output_failed(DWORD error);
  bool console_line(std::string& gbk_line);  // one line typed in the window, as GBK
  bool read_key();                           // one key press in the window

  HANDLE input_;             // standard input
  HANDLE output_;            // standard output
  bool in_is_console_;       // input is a console window
  bool out_is_console_;      // output is a console window
  bool in_may_wait_;         // redirected input is no disk file: a read may wait
  DWORD in_mode_ = 0;        // the input modes as found
  DWORD out_mode_ = 0;       // the output modes as found
  std::string carry_;        // the first byte of a GBK character split between sends
  std::wstring wide_;        // the UTF-16 of one send to the window, reused
  bool out_gone_ = false;    // output failed or was closed: nothing more is written
  DWORD out_error_ = 0;      // the error of a failed write, 0 for a closed pipe
  LineReader lines_{*this};  // redirected input read but not handed out yet
};

}  // namespace console
