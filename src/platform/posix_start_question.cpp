#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/line_editor.h"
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
  const Encoding encoding = encoding_from_locale();
  Terminal terminal(STDIN_FILENO, STDOUT_FILENO, encoding);
  Terminal::RawMode raw(terminal);
  // The key is read a byte at a time, and no further than its end: what is
  // typed after it stays in the terminal for the run's first screen.
  std::string key;
  for (;;) {
    // The rest of a key's bytes follow at once or not at all.
    switch (terminal.wait_event(key.empty() ? -1 : key_rest_ms)) {
      case Terminal::Event::input: break;
      case Terminal::Event::ended: {
        int sig = terminal.pending_signal();
        if (sig == SIGINT) return {KeyAnswer::Kind::interrupted, 0, sig};
        return {KeyAnswer::Kind::ended, 0, sig};
      }
      case Terminal::Event::timed_out:
        if (!key.empty()) return {KeyAnswer::Kind::key, key.front(), 0};
        continue;
      case Terminal::Event::resized:
      case Terminal::Event::continued: continue;
    }
    char byte = 0;
    ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return {KeyAnswer::Kind::ended, 0, 0};
    // Where the interrupt character reaches the program as a byte.
    if (key.empty() && byte == ctrl_c) return {KeyAnswer::Kind::interrupted, 0, SIGINT};
    key += byte;
    // Only the key's first byte tells.
    if (key_length(key, encoding) > 0) return {KeyAnswer::Kind::key, key.front(), 0};
  }
}

}  // namespace console
