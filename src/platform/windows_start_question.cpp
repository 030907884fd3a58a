#include <windows.h>

#include "platform/plain_text.h"
#include "platform/start_question.h"

namespace console {

namespace {

constexpr wchar_t ctrl_c = L'\x03';

volatile LONG asked_to_stop = 0;  // set by the control handler only
HANDLE stop_event = nullptr;      // signalled with it, to end the wait for the key

// Ctrl-C may come as a console event rather than a key, however the input's
// mode is set (a console that turns the terminal's own interrupt into one):
// it ends the question as the key would, with the status a terminal gives.
BOOL WINAPI on_control(DWORD type) {
  InterlockedExchange(&asked_to_stop, type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT ? 2 : 1);
  if (stop_event) SetEvent(stop_event);
  return TRUE;
}

bool is_modifier(WORD key) {
  return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL ||
      key == VK_NUMLOCK || key == VK_SCROLL || key == VK_LWIN || key == VK_RWIN;
}

}  // namespace

bool person_at_the_run() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0 &&
      GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

KeyAnswer ask_for_key(std::string_view gbk_question) {
  write_text(Stream::out, gbk_question);
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD found = 0;
  GetConsoleMode(input, &found);
  // Each key at once, and Ctrl-C as a key rather than the end of the
  // process, so that it ends the run with the status a terminal gives it.
  SetConsoleMode(
      input,
      found & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT));
  stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(on_control, TRUE);
  KeyAnswer answer;
  HANDLE waits[] = {input, stop_event};
  for (;;) {
    DWORD woken = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (LONG sig = asked_to_stop) {
      answer = {sig == 2 ? KeyAnswer::Kind::interrupted : KeyAnswer::Kind::ended, 0,
                static_cast<int>(sig)};
      break;
    }
    if (woken != WAIT_OBJECT_0) break;
    INPUT_RECORD record;
    DWORD n = 0;
    if (!ReadConsoleInputW(input, &record, 1, &n) || n == 0) break;
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown ||
        is_modifier(record.Event.KeyEvent.wVirtualKeyCode))
      continue;
    wchar_t ch = record.Event.KeyEvent.uChar.UnicodeChar;
    if (ch == ctrl_c)
      answer = {KeyAnswer::Kind::interrupted, 0, 2};
    else
      answer = {KeyAnswer::Kind::key, ch > 0 && ch < 0x80 ? static_cast<char>(ch) : '\0', 0};
    break;
  }
  SetConsoleCtrlHandler(on_control, FALSE);
  CloseHandle(stop_event);
  stop_event = nullptr;
  SetConsoleMode(input, found);
  return answer;
}

}  // namespace console
