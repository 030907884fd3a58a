#include "platform/windows_console.h"

#include "platform/plain_text.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace console {

namespace {

constexpr UINT gbk_code_page = 936;

volatile LONG stop_signal = 0;  // set by the control handler only
HANDLE stop_event = nullptr;    // signalled with it, to wake a wait for a key
HANDLE main_thread = nullptr;   // the thread that may be blocked reading a line

BOOL WINAPI on_control(DWORD type) {
  // The same numbers a POSIX terminal would give: interrupt, or hang-up.
  LONG sig = type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT ? 2 : 1;
  InterlockedExchange(&stop_signal, sig);
  if (stop_event) SetEvent(stop_event);
  // The handler runs in a thread of its own; a line read that blocks the
  // main thread is ended here so that the run can stop the ordinary way.
  if (main_thread) CancelSynchronousIo(main_thread);
  return TRUE;
}

bool is_gbk_lead(unsigned char b) { return b >= 0x81 && b <= 0xfe; }

// How many bytes at the start of text are whole GBK characters.
std::size_t whole_characters(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size()) {
    if (!is_gbk_lead(static_cast<unsigned char>(text[n])))
      n += 1;
    else if (n + 1 < text.size())
      n += 2;
    else
      break;
  }
  return n;
}

// Appends the UTF-16 of GBK text to wide.
void append_wide(std::string_view gbk, std::wstring& wide) {
  if (gbk.empty()) return;
  int n =
      MultiByteToWideChar(gbk_code_page, 0, gbk.data(), static_cast<int>(gbk.size()), nullptr, 0);
  std::size_t at = wide.size();
  wide.resize(at + static_cast<std::size_t>(n));
  MultiByteToWideChar(gbk_code_page, 0, gbk.data(), static_cast<int>(gbk.size()), wide.data() + at,
                      n);
}

// The GBK of a typed line, or false when GBK cannot hold one of its
// characters.
bool wide_to_gbk(std::wstring_view wide, std::string& gbk) {
  gbk.clear();
  if (wide.empty()) return true;
  BOOL used_default = FALSE;
  int n = WideCharToMultiByte(gbk_code_page, WC_NO_BEST_FIT_CHARS, wide.data(),
                              static_cast<int>(wide.size()), nullptr, 0, nullptr, &used_default);
  if (n <= 0 || used_default) return false;
  gbk.resize(static_cast<std::size_t>(n));
  WideCharToMultiByte(gbk_code_page, WC_NO_BEST_FIT_CHARS, wide.data(),
                      static_cast<int>(wide.size()), gbk.data(), n, nullptr, &used_default);
  return !used_default;
}

// The bytes a character typed in the window takes in GBK, the code page the
// window stands for; one that GBK lacks is refused anyway.
std::size_t gbk_bytes(wchar_t ch) { return ch < 0x80 ? 1 : 2; }

bool is_modifier(WORD key) {
  return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL ||
      key == VK_NUMLOCK || key == VK_SCROLL || key == VK_LWIN || key == VK_RWIN;
}

}  // namespace

WindowsConsole::WindowsConsole()
    : input_(GetStdHandle(STD_INPUT_HANDLE)),
      output_(GetStdHandle(STD_OUTPUT_HANDLE)),
      in_is_console_(GetConsoleMode(input_, &in_mode_) != 0),
      out_is_console_(GetConsoleMode(output_, &out_mode_) != 0),
      in_may_wait_(GetFileType(input_) != FILE_TYPE_DISK) {
  if (out_is_console_)
    SetConsoleMode(output_,
                   out_mode_ | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(on_control, TRUE);
  set_shows_colours(colours_wanted());
}

WindowsConsole::~WindowsConsole() {
  flush();
  if (in_is_console_) SetConsoleMode(input_, in_mode_);
  if (out_is_console_) SetConsoleMode(output_, out_mode_);
  SetConsoleCtrlHandler(on_control, FALSE);
}

void WindowsConsole::send(std::string_view gbk) {
  if (!out_is_console_) {
    write_file(gbk);
    return;
  }
  // One conversion for the whole queue; a lead byte at its end waits for
  // the byte that completes it.
  wide_.clear();
  if (!carry_.empty() && !gbk.empty()) {
    carry_ += gbk.front();
    gbk.remove_prefix(1);
    append_wide(carry_, wide_);
    carry_.clear();
  }
  std::size_t whole = whole_characters(gbk);
  append_wide(gbk.substr(0, whole), wide_);
  carry_.assign(gbk.substr(whole));
  write_window(wide_);
}

void WindowsConsole::write_file(std::string_view bytes) {
  while (!bytes.empty() && !out_gone_) {
    DWORD n = 0;
    if (!WriteFile(output_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr)) {
      output_failed(GetLastError());
      return;
    }
    if (n == 0) {
      output_failed(ERROR_WRITE_FAULT);
      return;
    }
    bytes.remove_prefix(n);
  }
}

void WindowsConsole::write_window(std::wstring_view text) {
  while (!text.empty() && !out_gone_) {
    DWORD n = 0;
    if (!WriteConsoleW(output_, text.data(), static_cast<DWORD>(text.size()), &n, nullptr) ||
        n == 0) {
      output_failed(GetLastError());
      return;
    }
    text.remove_prefix(n);
  }
}

void WindowsConsole::output_failed(DWORD error) {
  out_gone_ = true;
  // A reader that has gone is no fault of the run.
  out_error_ = error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE
      ? 0
      : (error ? error : ERROR_WRITE_FAULT);
}

// The reader asks no more once this has given 0: it remembers the end.
std::size_t WindowsConsole::read_some(std::span<char> buffer) {
  if (stop_signal != 0) return 0;
  if (in_may_wait_) flush();  // about to wait for the partner: show everything first
  DWORD n = 0;
  if (ReadFile(input_, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr) && n > 0 &&
      stop_signal == 0)
    return n;
  return 0;
}

bool WindowsConsole::console_line(std::string& gbk_line) {
  std::wstring typed;
  for (;;) {
    typed.clear();
    std::size_t bytes = 0;  // the line's GBK length so far
    bool too_long = false;  // its text went past the limit: no more is kept
    for (;;) {
      flush();
      wchar_t buffer[512];
      DWORD n = 0;
      if (!ReadConsoleW(input_, buffer, 512, &n, nullptr) || stop_signal != 0 || n == 0)
        return false;
      std::wstring_view got(buffer, n);
      bool ends = got.back() == L'\n';
      for (wchar_t ch : got) {
        if (ch == L'\r' || ch == L'\n' || too_long) continue;
        bytes += gbk_bytes(ch);
        if (bytes > max_line_bytes)
          too_long = true;
        else
          typed += ch;
      }
      if (ends) break;
    }
    if (too_long) {
      write(line_too_long);
      write("\n");
      continue;
    }
    if (!typed.empty() && typed.front() == L'\x1a')
      return false;  // Ctrl-Z, the console's end of input
    typed += L'\n';
    if (wide_to_gbk(typed, gbk_line)) return true;
    write(unrepresentable_line);
    write("\n");
  }
}

bool WindowsConsole::next_line(std::string& gbk_line) {
  if (in_is_console_) return console_line(gbk_line);
  for (;;) {
    std::string_view line;
    LineReader::Got got = lines_.next(line);
    if (stop_signal != 0 || got == LineReader::Got::ended) return false;
    if (got == LineReader::Got::line) {
      gbk_line.assign(line);
      return true;
    }
    write(line_too_long);
    write("\n");
  }
}

bool WindowsConsole::read_key() {
  DWORD line_mode = in_mode_;
  GetConsoleMode(input_, &line_mode);
  SetConsoleMode(input_, line_mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  bool pressed = false;
  HANDLE waits[] = {input_, stop_event};
  while (stop_signal == 0) {
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) break;
    INPUT_RECORD record;
    DWORD n = 0;
    if (!ReadConsoleInputW(input_, &record, 1, &n) || n == 0) break;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !is_modifier(record.Event.KeyEvent.wVirtualKeyCode)) {
      pressed = true;
      break;
    }
  }
  SetConsoleMode(input_, line_mode);
  return pressed;
}

bool WindowsConsole::wait_key() {
  flush();
  if (stop_signal != 0) return false;
  if (in_is_console_) return read_key();
  return lines_.skip_line() && stop_signal == 0;
}

void WindowsConsole::clear(std::string_view sequence) {
  // The window's scrollback is its user's; a redirected output gets the
  // clear as always.
  write(out_is_console_ ? window_part(sequence) : sequence);
}

void WindowsConsole::finish() {
  // The goodbye stays in the window: the shell's prompt goes below it.
  if (out_is_console_ && !farewell().empty()) write("\n");
  flush();
  if (out_error_ == 0) return;
  std::string line = "course-select: 写入标准输出失败：";
  char text[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           out_error_, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text,
                           sizeof text, nullptr);
  std::string_view message(text, n);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.remove_suffix(1);
  if (message.empty())
    line += "Windows error " + std::to_string(out_error_);
  else
    line += message;
  line += "\n";
  write_text(Stream::err, line);
}

int WindowsConsole::exit_status() const {
  LONG sig = stop_signal;
  if (sig != 0) return 128 + static_cast<int>(sig);
  return out_error_ != 0 ? 1 : 0;
}

}  // namespace console
