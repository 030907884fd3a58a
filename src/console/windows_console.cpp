/*
 * Runs the console on Windows, where input and output may each be a real console or a redirected
 * file or pipe. Output is queued as GBK, then sent as UTF-16 to a console or unchanged elsewhere.
 * Console lines come back from UTF-16 to GBK, while other input is split into lines as it stands.
 * A control event sets a stop signal shared by the whole file, which makes line reads and key
 * waits return false and decides the exit status.
 */
#include "console/windows_console.h"

#include <string>
#include <vector>

namespace console {

namespace {

constexpr UINT gbk_code_page = 936;

volatile LONG stop_signal = 0;  // set by the control handler only
HANDLE stop_event = nullptr;    // signalled with it, to wake a wait for a key
HANDLE main_thread = nullptr;   // the thread that may be blocked reading a line

BOOL WINAPI on_control(DWORD type) {
  // The same numbers a POSIX terminal would give: interrupt, or hang-up.
  LONG sig = type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT ? 2 : 1;
  // Set before the wake-ups below, so that whatever they wake finds the signal already there.
  InterlockedExchange(&stop_signal, sig);
  if (stop_event) SetEvent(stop_event);
  // The handler runs in a thread of its own; a line read that blocks the
  // main thread is ended here so that the run can stop the ordinary way.
  if (main_thread) CancelSynchronousIo(main_thread);
  // TRUE marks the event as handled; on Ctrl-C the default handler would otherwise end the process
  // at once.
  return TRUE;
}

bool is_gbk_lead(unsigned char b) { return b >= 0x81 && b <= 0xfe; }

// How many bytes at the start of text are whole GBK characters.
std::size_t whole_characters(std::string_view text) {
  // Must start on a character boundary, since a trail byte can look like a lead byte. For 41 C4 E3
  // BA the result is 3: one single byte, one pair, and a lead byte still waiting for its partner.
  std::size_t n = 0;
  while (n < text.size()) {
    if (!is_gbk_lead(static_cast<unsigned char>(text[n]))) n += 1;
    else if (n + 1 < text.size()) n += 2;
    else break;
  }
  return n;
}

std::wstring gbk_to_wide(std::string_view gbk) {
  if (gbk.empty()) return {};
  // The first call only measures; the second fills a string of exactly that length.
  int n = MultiByteToWideChar(gbk_code_page, 0, gbk.data(), static_cast<int>(gbk.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(gbk_code_page, 0, gbk.data(), static_cast<int>(gbk.size()), wide.data(), n);
  return wide;
}

// The GBK of a typed line, or false when GBK cannot hold one of its
// characters.
bool wide_to_gbk(std::wstring_view wide, std::string& gbk) {
  gbk.clear();
  if (wide.empty()) return true;
  BOOL used_default = FALSE;
  // Without WC_NO_BEST_FIT_CHARS a character missing from GBK could silently become a similar one
  // instead of setting used_default.
  int n = WideCharToMultiByte(gbk_code_page, WC_NO_BEST_FIT_CHARS, wide.data(),
                              static_cast<int>(wide.size()), nullptr, 0, nullptr, &used_default);
  if (n <= 0 || used_default) return false;
  gbk.resize(static_cast<std::size_t>(n));
  WideCharToMultiByte(gbk_code_page, WC_NO_BEST_FIT_CHARS, wide.data(),
                      static_cast<int>(wide.size()), gbk.data(), n, nullptr, &used_default);
  return !used_default;
}

// Pressing one of these alone does not end a pause.
bool is_modifier(WORD key) {
  return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL ||
         key == VK_NUMLOCK || key == VK_SCROLL || key == VK_LWIN || key == VK_RWIN;
}

}  // namespace

WindowsConsole::WindowsConsole()
    : input_(GetStdHandle(STD_INPUT_HANDLE)),
      output_(GetStdHandle(STD_OUTPUT_HANDLE)),
      in_is_console_(GetConsoleMode(input_, &in_mode_) != 0),
      out_is_console_(GetConsoleMode(output_, &out_mode_) != 0) {
  // Virtual terminal processing makes the console act on escape sequences instead of showing them.
  if (out_is_console_)
    SetConsoleMode(output_, out_mode_ | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  // A manual-reset event: once signalled it stays so, and later waits return at once too.
  stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // GetCurrentThread gives a pseudo handle that means whichever thread uses it; the handler's
  // thread needs a real one to reach this thread.
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(on_control, TRUE);
}

WindowsConsole::~WindowsConsole() {
  // Goes first, while the console still understands any escape sequences left in the queue.
  flush();
  if (in_is_console_) SetConsoleMode(input_, in_mode_);
  if (out_is_console_) SetConsoleMode(output_, out_mode_);
  SetConsoleCtrlHandler(on_control, FALSE);
}

void WindowsConsole::write(std::string_view gbk) {
  out_.append(gbk);
  if (out_.size() >= 4096) flush();
}

void WindowsConsole::flush() {
  send(out_);
  out_.clear();
}

void WindowsConsole::send(std::string_view gbk) {
  if (!out_is_console_) {
    while (!gbk.empty()) {
      DWORD n = 0;
      if (!WriteFile(output_, gbk.data(), static_cast<DWORD>(gbk.size()), &n, nullptr) || n == 0) return;
      gbk.remove_prefix(n);
    }
    return;
  }
  // A flush may cut a character in two; its lead byte waits in carry_ and is put before the next
  // text.
  std::string text = carry_ + std::string(gbk);
  std::size_t whole = whole_characters(text);
  carry_ = text.substr(whole);
  std::wstring wide = gbk_to_wide(std::string_view(text).substr(0, whole));
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD n = 0;
    if (!WriteConsoleW(output_, rest.data(), static_cast<DWORD>(rest.size()), &n, nullptr) || n == 0)
      return;
    rest.remove_prefix(n);
  }
}

bool WindowsConsole::fill() {
  if (in_ended_ || stop_signal != 0) return false;
  char buffer[4096];
  DWORD n = 0;
  if (ReadFile(input_, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    in_.append({buffer, n});
    return true;
  }
  in_ended_ = true;
  return false;
}

bool WindowsConsole::raw_line(std::string& line) {
  // A line that was completed is still refused once a stop signal has come.
  return in_.next(line, [this] { return fill(); }) && stop_signal == 0;
}

bool WindowsConsole::console_line(std::string& gbk_line) {
  for (;;) {
    std::wstring typed;
    // A line longer than the buffer arrives in several reads, so they are joined until the line
    // break.
    while (typed.empty() || typed.back() != L'\n') {
      wchar_t buffer[512];
      DWORD n = 0;
      if (!ReadConsoleW(input_, buffer, 512, &n, nullptr) || stop_signal != 0) return false;
      if (n == 0) return false;
      typed.append(buffer, n);
    }
    if (typed.front() == L'\x1a') return false;  // Ctrl-Z, the console's end of input
    // The console ends a line with CR LF; dropping the CR turns "12\r\n" into "12\n".
    if (typed.size() >= 2 && typed[typed.size() - 2] == L'\r') typed.erase(typed.size() - 2, 1);
    if (wide_to_gbk(typed, gbk_line)) return true;
    write(unrepresentable_line);
    write("\n");
    flush();
  }
}

bool WindowsConsole::next_line(std::string& gbk_line) {
  flush();
  if (in_is_console_) return console_line(gbk_line);
  return raw_line(gbk_line);
}

bool WindowsConsole::read_key() {
  DWORD line_mode = in_mode_;
  GetConsoleMode(input_, &line_mode);
  SetConsoleMode(input_, line_mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  bool pressed = false;
  HANDLE waits[] = {input_, stop_event};
  while (stop_signal == 0) {
    // Only the input handle, at index 0, gives WAIT_OBJECT_0; the stop event or a failure ends the
    // wait with no key pressed.
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) break;
    INPUT_RECORD record;
    DWORD n = 0;
    if (!ReadConsoleInputW(input_, &record, 1, &n) || n == 0) break;
    // Key releases and other events, such as those of the mouse, are taken and dropped.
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
  std::string ignored;
  return raw_line(ignored);
}

int WindowsConsole::exit_status() const {
  LONG sig = stop_signal;
  // An interrupt gives 128 + 2 = 130, a hang-up 129.
  return sig == 0 ? 0 : 128 + static_cast<int>(sig);
}

}  // namespace console
