#include "console/posix_console.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <string_view>

#include "console/terminal.h"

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
    : in_fd_(in_fd),
      out_fd_(out_fd),
      encoding_(encoding),
      capacity_(out_capacity == 0 ? 1 : out_capacity),
      in_is_tty_(isatty(in_fd) != 0) {
  tty_init(in_fd_);
}

PosixConsole::~PosixConsole() {
  flush();
  tty_restore();
}

void PosixConsole::write(std::string_view gbk) {
  out_.append(gbk);
  while (out_.size() >= capacity_) {
    send(std::string_view(out_).substr(0, capacity_));
    out_.erase(0, capacity_);
  }
}

void PosixConsole::flush() {
  send(out_);
  out_.clear();
}

void PosixConsole::send(std::string_view gbk) {
  std::string converted;
  std::string_view bytes = gbk;
  if (encoding_ == Encoding::utf8) {
    converted = to_utf8_.convert(gbk);
    bytes = converted;
  }
  while (!bytes.empty()) {
    if (!wait_writable(out_fd_)) return;  // stopped, and the terminal takes nothing
    ssize_t n = ::write(out_fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // the output is gone
    }
  }
}

bool PosixConsole::fill() {
  if (in_ended_) return false;
  char buffer[4096];
  for (;;) {
    if (!wait_readable(in_fd_)) return false;  // a stop signal came
    ssize_t n = ::read(in_fd_, buffer, sizeof buffer);
    if (n > 0) {
      in_.append({buffer, static_cast<std::size_t>(n)});
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    in_ended_ = true;
    return false;
  }
}

bool PosixConsole::raw_line(std::string& line) {
  return in_.next(line, [this] { return fill(); }) && pending_signal() == 0;
}

bool PosixConsole::next_line(std::string& gbk_line) {
  flush();
  std::string typed;
  while (raw_line(typed)) {
    if (encoding_ == Encoding::gbk) {
      gbk_line = std::move(typed);
      return true;
    }
    if (std::optional<std::string> gbk = utf8_to_gbk(typed)) {
      gbk_line = std::move(*gbk);
      return true;
    }
    write(unrepresentable_line);
    write("\n");
    flush();
  }
  return false;
}

bool PosixConsole::read_key() {
  KeyMode key_mode(in_fd_);
  // One read takes every byte of one key press: an arrow key's escape
  // sequence, or all the bytes of a typed Chinese character.
  char buffer[64];
  for (;;) {
    if (!wait_readable(in_fd_)) return false;
    ssize_t n = ::read(in_fd_, buffer, sizeof buffer);
    if (n > 0) return true;
    if (n < 0 && errno == EINTR) continue;
    in_ended_ = true;
    return false;
  }
}

bool PosixConsole::wait_key() {
  flush();
  if (pending_signal() != 0) return false;
  if (in_is_tty_ && in_.empty()) return read_key();
  std::string ignored;
  return raw_line(ignored);
}

int PosixConsole::exit_status() const {
  int sig = pending_signal();
  return sig == 0 ? 0 : 128 + sig;
}

}  // namespace console
