#include "platform/posix_console.h"

#include <langinfo.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/plain_text.h"
#include "platform/posix_terminal.h"

namespace console {

namespace {

bool names_utf8(std::string_view codeset) {
  std::string lower;
  for (char ch : codeset) lower += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// The locale name the user asked for, as setlocale would pick it.
std::string_view requested_locale() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* value = std::getenv(var); value && *value) return value;
  return "";
}

// A regular file never makes a read or a write wait; anything else (a
// terminal, a pipe, a socket) may.
bool may_wait(int fd) {
  struct stat st {};
  return fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
}

long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// How long a key's first bytes wait for the rest of it.
constexpr long key_rest_ms = 50;

}  // namespace

Encoding encoding_from_locale() {
  if (std::setlocale(LC_CTYPE, "")) {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && names_utf8(codeset) ? Encoding::utf8 : Encoding::gbk;
  }
  // A locale that is not installed here (en_US.UTF-8 on a machine that has
  // only C.UTF-8) still tells what the terminal speaks.
  return names_utf8(requested_locale()) ? Encoding::utf8 : Encoding::gbk;
}

PosixConsole::PosixConsole(int in_fd, int out_fd, Encoding encoding, std::size_t out_capacity)
    : Console(out_capacity),
      in_fd_(in_fd),
      out_fd_(out_fd),
      encoding_(encoding),
      in_is_tty_(isatty(in_fd) != 0),
      in_may_wait_(may_wait(in_fd)),
      out_may_wait_(may_wait(out_fd)) {
  if (encoding_ == Encoding::utf8) {
    to_utf8_.emplace();
    to_gbk_.emplace();
  }
  tty_init(in_fd_, out_fd_);
}

PosixConsole::~PosixConsole() {
  flush();
  tty_restore();
}

void PosixConsole::send(std::string_view gbk) { write_out(to_utf8_ ? to_utf8_->push(gbk) : gbk); }

void PosixConsole::write_out(std::string_view bytes) {
  while (!bytes.empty() && !out_gone_) {
    if (out_may_wait_ && !wait_writable(out_fd_))
      return;  // stopped, and the terminal takes nothing
    ssize_t n = ::write(out_fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    } else {
      // A reader that has gone is no fault of the run (where SIGPIPE is
      // ignored, so that it did not end the run); anything else is told at
      // the end.
      out_gone_ = true;
      out_error_ = n < 0 && errno == EPIPE ? 0 : (n < 0 ? errno : EIO);
    }
  }
}

// The reader asks no more once this has given 0: it remembers the end.
std::size_t PosixConsole::read_some(std::span<char> buffer) {
  // The program is about to wait for its partner: what it printed must be
  // out first.
  if (in_may_wait_) flush();
  for (;;) {
    stop_if_asked();
    if (pending_signal() != 0) return 0;
    if (in_may_wait_ && !wait_readable(in_fd_)) return 0;
    ssize_t n = ::read(in_fd_, buffer.data(), buffer.size());
    if (n > 0) return static_cast<std::size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

bool PosixConsole::next_line(std::string& gbk_line) {
  for (;;) {
    std::string_view typed;
    LineReader::Got got = lines_.next(typed);
    if (pending_signal() != 0 || got == LineReader::Got::ended) return false;
    if (got == LineReader::Got::too_long) {
      write(line_too_long);
      write("\n");
      continue;
    }
    if (!to_gbk_) {
      gbk_line.assign(typed);
      return true;
    }
    if (to_gbk_->convert(typed, gbk_line)) return true;
    write(unrepresentable_line);
    write("\n");
  }
}

std::size_t PosixConsole::key_length(std::string_view b) const {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(b[k]); };
  if (byte(0) == 0x1b) {
    if (b.size() < 2) return 0;
    if (b[1] == '[') {  // CSI: parameters and intermediates, then a final byte
      for (std::size_t k = 2; k < b.size(); ++k) {
        if (byte(k) >= 0x40 && byte(k) <= 0x7e) return k + 1;
        if (byte(k) < 0x20 || byte(k) > 0x3f) return k;  // broken off: what came is the key
      }
      return 0;
    }
    if (b[1] == 'O') return b.size() < 3 ? 0 : 3;       // SS3: one byte follows
    return byte(1) >= 0x20 && byte(1) <= 0x7e ? 2 : 1;  // Alt and a key, or Esc alone
  }
  std::size_t length = 1;
  if (encoding_ == Encoding::utf8) {
    if (byte(0) >= 0xc2 && byte(0) <= 0xdf)
      length = 2;
    else if (byte(0) >= 0xe0 && byte(0) <= 0xef)
      length = 3;
    else if (byte(0) >= 0xf0 && byte(0) <= 0xf4)
      length = 4;
    for (std::size_t k = 1; k < length && k < b.size(); ++k)
      if ((byte(k) & 0xc0) != 0x80) return k;  // cut short: the bytes so far are the key
  } else if (byte(0) >= 0x81 && byte(0) <= 0xfe) {
    length = 2;
  }
  return b.size() < length ? 0 : length;
}

bool PosixConsole::read_key() {
  // Keys typed ahead are taken first, as any read takes typed-ahead text.
  if (std::size_t n = lines_.pending().empty() ? 0 : key_length(lines_.pending())) {
    lines_.consume(n);
    return true;
  }
  KeyMode key_mode(in_fd_);
  if (lines_.pending().empty() && !lines_.read_more()) return false;
  long deadline = now_ms() + key_rest_ms;
  for (;;) {
    std::string_view pending = lines_.pending();
    std::size_t n = key_length(pending);
    if (n == 0) {
      // The key's first bytes came alone: its rest follows at once or not
      // at all.
      long left = deadline - now_ms();
      if (left > 0 && wait_readable_for(in_fd_, static_cast<int>(left)) && lines_.read_more())
        continue;
      n = pending.size();
    }
    lines_.consume(n);
    return pending_signal() == 0;
  }
}

bool PosixConsole::wait_key() {
  if (pending_signal() != 0) return false;
  if (in_is_tty_) {
    flush();
    return read_key();
  }
  return lines_.skip_line() && pending_signal() == 0;
}

void PosixConsole::keep_colours(std::string_view on, std::string_view off) { tty_colours(on, off); }

void PosixConsole::finish() {
  flush();
  if (out_error_ == 0) return;
  std::string line = "course-select: 写入标准输出失败：";
  line += std::strerror(out_error_);
  line += "\n";
  write_text(Stream::err, line);
}

int PosixConsole::exit_status() const {
  if (int sig = pending_signal()) return 128 + sig;
  return out_error_ != 0 ? 1 : 0;
}

}  // namespace console
