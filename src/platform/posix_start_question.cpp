#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/plain_text.h"
#include "platform/posix_console.h"
#include "platform/posix_terminal.h"
#include "platform/start_question.h"

namespace console {

namespace {

constexpr char ctrl_c = '\x03';

}  // namespace

bool person_at_the_run() { return isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0; }

KeyAnswer ask_for_key(std::string_view gbk_question) {
  write_text(Stream::out, gbk_question);
  // The terminal's modes and the caught signals for the one key, given back
  // as found before the run's own console takes them.
  Terminal terminal(STDIN_FILENO, STDOUT_FILENO, encoding_from_locale());
  Terminal::RawMode raw(terminal);
  for (;;) {
    switch (terminal.wait_event()) {
      case Terminal::Event::input: break;
      case Terminal::Event::ended: {
        int sig = terminal.pending_signal();
        if (sig == SIGINT) return {KeyAnswer::Kind::interrupted, 0, sig};
        return {KeyAnswer::Kind::ended, 0, sig};
      }
      case Terminal::Event::resized:
      case Terminal::Event::continued:
      case Terminal::Event::timed_out: continue;
    }
    // The whole key at once (an escape sequence comes in one piece); only
    // its first byte tells.
    char typed[64];
    ssize_t n = ::read(STDIN_FILENO, typed, sizeof typed);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return {KeyAnswer::Kind::ended, 0, 0};
    // Where the interrupt character reaches the program as a byte.
    if (typed[0] == ctrl_c) return {KeyAnswer::Kind::interrupted, 0, SIGINT};
    return {KeyAnswer::Kind::key, typed[0], 0};
  }
}

}  // namespace console
