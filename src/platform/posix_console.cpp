#include "platform/posix_console.h"

#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/plain_text.h"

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

}  // namespace

Encoding encoding_from_locale() {
  if (std::setlocale(LC_CTYPE, "")) {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && names_utf8(codeset) ? Encoding::utf8 : Encoding::gbk;
  }
  // A locale that is not installed here (en_US.UTF-8 on a machine that has
  // only C.UTF-8) still tells what the terminal speaks; the widths of its
  // characters come from C.UTF-8 then.
  if (!names_utf8(requested_locale())) return Encoding::gbk;
  std::setlocale(LC_CTYPE, "C.UTF-8");
  return Encoding::utf8;
}

PosixConsole::PosixConsole(int in_fd, int out_fd, Encoding encoding, std::size_t out_capacity)
    : Console(out_capacity),
      terminal_(in_fd, out_fd, encoding),
      in_fd_(in_fd),
      out_fd_(out_fd),
      encoding_(encoding),
      out_kind_(output_kind(out_fd)),
      in_is_tty_(terminal_.takes_keys()),
      in_may_wait_(may_wait(in_fd)),
      out_may_wait_(may_wait(out_fd)),
      line_(encoding),
      pager_(terminal_, lines_, in_fd, out_fd, encoding,
             [this](std::string_view bytes) { write_out(bytes); }) {
  if (encoding_ == Encoding::utf8) {
    to_utf8_.emplace();
    to_gbk_.emplace();
  }
  // A dumb terminal would show the colour sequences as garbage.
  set_shows_colours(colours_wanted() && out_kind_ != Output::dumb_terminal);
  write_out(terminal_.take_screen());
}

PosixConsole::~PosixConsole() {
  flush();
  pager_.release();
  write_out(terminal_.give_screen_back());
}

void PosixConsole::send(std::string_view gbk) {
  if (!terminal_.full_screen()) {
    write_out(to_utf8_ ? to_utf8_->push(gbk) : gbk);
    return;
  }
  // The screen is recorded from its last clear on, as the terminal gets it.
  auto shown = [&](std::string_view part) { return to_utf8_ ? to_utf8_->push(part) : part; };
  std::size_t from = sent_;
  sent_ += gbk.size();
  shown_.clear();
  if (screen_from_ > from) {
    std::size_t before = screen_from_ - from;
    std::string_view last_screen = shown(gbk.substr(0, before));
    if (!pager_.end_screen(last_screen)) shown_.assign(last_screen);
    gbk.remove_prefix(before);
    terminal_.record().clear();
  }
  std::string_view rest = shown(gbk);
  // The pager sees the screen before the record keeps only its tail.
  if (!pager_.holds(rest)) shown_.append(rest);
  terminal_.record().add(rest);
  write_out(shown_);
}

void PosixConsole::clear(std::string_view sequence) {
  if (!terminal_.full_screen()) {
    // A pipe or a file gets the clear as always; a terminal keeps its
    // scrollback, and a dumb one, which cannot clear, starts a new line.
    switch (out_kind_) {
      case Output::file_or_pipe: write(sequence); break;
      case Output::terminal: write(window_part(sequence)); break;
      case Output::dumb_terminal: write("\n"); break;
    }
    return;
  }
  // The scrollback is the shell's: only the window is cleared.
  write(window_clear);
  screen_from_ = sent_ + queued();
}

void PosixConsole::write_out(std::string_view bytes) {
  // The editor's echo of a line goes out with what follows it: a screen
  // typed ahead costs one write.
  if (!echo_.empty()) {
    std::string both = std::exchange(echo_, {});
    both += bytes;
    write_out(both);
    return;
  }
  while (!bytes.empty() && !out_gone_) {
    if (out_may_wait_ && !terminal_.wait_writable(out_fd_))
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
      // A terminal that was hung up has gone the same way.
      bool gone = n < 0 && (errno == EPIPE || (errno == EIO && terminal_.full_screen()));
      out_error_ = gone ? 0 : (n < 0 ? errno : EIO);
    }
  }
}

// The reader asks no more once this has given 0: it remembers the end.
std::size_t PosixConsole::read_some(std::span<char> buffer) {
  // The program is about to wait for its partner: what it printed must be
  // out first.
  if (in_may_wait_) {
    flush();
    write_echo();
  }
  for (;;) {
    terminal_.stop_if_asked();
    if (terminal_.pending_signal() != 0) return 0;
    if (in_may_wait_ && !terminal_.wait_readable(in_fd_)) return 0;
    ssize_t n = ::read(in_fd_, buffer.data(), buffer.size());
    if (n > 0) return static_cast<std::size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

bool PosixConsole::page_held_output() {
  if (!terminal_.full_screen()) return true;
  // With typed input waiting nothing is paged, and the queue may wait for
  // the screens after it, unless the pager holds output already.
  if (pager_.holding() || lines_.pending().empty()) flush();
  switch (pager_.page()) {
    case Pager::Outcome::go_on: return true;
    case Pager::Outcome::input_ended: input_ended_ = true; return false;
    case Pager::Outcome::stopped: return false;
  }
  return false;
}

bool PosixConsole::next_line(std::string& gbk_line) {
  if (!page_held_output()) return false;
  for (;;) {
    std::string_view typed;
    LineReader::Got got = terminal_.full_screen() ? edited_line(typed) : lines_.next(typed);
    if (terminal_.pending_signal() != 0 || got == LineReader::Got::ended) return false;
    if (got == LineReader::Got::too_long) {
      write(line_too_long);
      write("\n");
      continue;
    }
    bool shown = !to_gbk_ || to_gbk_->convert(typed, gbk_line);
    if (!to_gbk_) gbk_line.assign(typed);
    if (std::exchange(show_typed_ahead_, false)) show_taken_ahead(shown, typed, gbk_line);
    if (shown) return true;
    write(unrepresentable_line);
    write("\n");
  }
}

// A line taken ahead stands on the screen as typed, in its place among the
// queued screens; one that GBK cannot hold goes out as the terminal sent it.
void PosixConsole::show_taken_ahead(bool in_gbk, std::string_view typed, std::string_view gbk) {
  if (in_gbk) {
    write(gbk);
    return;
  }
  flush();
  typed.remove_suffix(1);  // its line break
  std::string line(typed);
  terminal_.record().add(line);
  terminal_.record().add("\n");
  line += "\r\n";
  write_out(line);
}

void PosixConsole::start_line(std::string& out) {
  Terminal::Size size = terminal_.window_size();
  std::size_t start = column_after(terminal_.record().screen(), size.columns, encoding_);
  if (start >= size.columns) {
    // The prompt filled its row: the line starts on the next one, where the
    // terminal would put its first character anyway.
    out += "\r\n";
    start = 0;
  }
  line_.start(start, size.columns, size.rows);
}

void PosixConsole::redraw(bool with_line) {
  std::string out(window_clear);
  out += terminal_.record().screen();
  if (with_line) {
    const LineEditor& editor = terminal_.editor();
    start_line(out);
    line_.draw(editor.text(), editor.cursor(), out);
  }
  write_out(out);
}

void PosixConsole::show_edit() {
  const LineEditor& editor = terminal_.editor();
  if (line_.update(editor.text(), editor.cursor(), echo_)) return;
  // The change reaches above the window's top: all of it is drawn again.
  write_echo();
  redraw(true);
}

void PosixConsole::leave_line() {
  line_.leave(echo_);
  terminal_.record().add(line_.shown());
  terminal_.record().add("\n");
}

void PosixConsole::write_echo() {
  if (echo_.empty()) return;
  std::string echo = std::exchange(echo_, {});
  write_out(echo);
}

PosixConsole::KeysTaken PosixConsole::take_keys() {
  KeysTaken taken;
  LineEditor& editor = terminal_.editor();
  while (!lines_.pending().empty()) {
    std::string_view pending = lines_.pending();
    std::size_t n = key_length(pending, encoding_);
    if (n == 0) {
      taken.waiting_for_rest = true;
      break;
    }
    taken.last = editor.press(pending.substr(0, n));
    lines_.consume(n);
    if (taken.last == LineEditor::Outcome::edited) taken.edited = true;
    if (taken.last == LineEditor::Outcome::redraw) taken.whole = true;
    if (taken.last == LineEditor::Outcome::accepted || taken.last == LineEditor::Outcome::ended ||
        taken.last == LineEditor::Outcome::interrupted)
      break;
  }
  return taken;
}

LineReader::Got PosixConsole::edited_line(std::string_view& typed) {
  if (input_ended_) return LineReader::Got::ended;
  LineEditor& editor = terminal_.editor();
  editor.start();
  // A line typed ahead whole has all its keys at hand: nothing waits, so
  // nothing is sent yet, the terminal's modes stay as they are, and the
  // line is shown as it stands, queued with the screens around it.
  if (lines_.pending().find_first_of("\r\n") != std::string_view::npos) {
    KeysTaken taken = take_keys();
    switch (taken.last) {
      case LineEditor::Outcome::accepted:
        if (taken.whole || editor.too_long()) break;
        show_typed_ahead_ = true;
        return taken_ahead(typed);
      case LineEditor::Outcome::ended: input_ended_ = true; return LineReader::Got::ended;
      case LineEditor::Outcome::interrupted: terminal_.interrupt(); return LineReader::Got::ended;
      default: break;
    }
    // Ctrl-L, or a line too long: drawn at once, as the editor draws.
    flush();
    start_line(echo_);
    line_.draw(editor.text(), editor.cursor(), echo_);
    if (taken.last == LineEditor::Outcome::accepted) return accepted(typed);
  } else {
    flush();
    start_line(echo_);
  }
  Terminal::EditMode editing(terminal_);
  for (;;) {
    // Every key at hand first, then one drawing: a paste is drawn once.
    KeysTaken taken = take_keys();
    if (taken.whole) {
      echo_.clear();  // the whole window is drawn anyway
      redraw(true);
    } else if (taken.edited) {
      show_edit();
    }
    switch (taken.last) {
      case LineEditor::Outcome::accepted: return accepted(typed);
      case LineEditor::Outcome::ended:
        write_echo();
        input_ended_ = true;
        return LineReader::Got::ended;
      case LineEditor::Outcome::interrupted:
        write_echo();
        terminal_.interrupt();
        return LineReader::Got::ended;
      default: break;
    }
    write_echo();
    // The rest of a key's bytes follow at once or not at all.
    Terminal::Event event = terminal_.wait_event(taken.waiting_for_rest ? key_rest_ms : -1);
    switch (event) {
      case Terminal::Event::input:
        if (!lines_.read_more()) return LineReader::Got::ended;
        break;
      case Terminal::Event::timed_out:
        editor.press(lines_.pending());
        lines_.consume(lines_.pending().size());
        break;
      case Terminal::Event::resized:
      case Terminal::Event::continued: redraw(true); break;
      case Terminal::Event::ended: return LineReader::Got::ended;
    }
  }
}

LineReader::Got PosixConsole::accepted(std::string_view& typed) {
  LineEditor& editor = terminal_.editor();
  leave_line();  // its bytes go out with the next screen's
  if (editor.too_long()) return LineReader::Got::too_long;
  return taken_ahead(typed);
}

LineReader::Got PosixConsole::taken_ahead(std::string_view& typed) {
  LineEditor& editor = terminal_.editor();
  // Answers to a menu or a question are not worth recalling.
  if (line_use() == LineUse::text) editor.remember(editor.text());
  typed_.assign(editor.text());
  typed_ += '\n';
  typed = typed_;
  return LineReader::Got::line;
}

bool PosixConsole::read_key() {
  // Keys typed ahead are taken first, as any read takes typed-ahead text.
  if (std::size_t n = lines_.pending().empty() ? 0 : key_length(lines_.pending(), encoding_)) {
    lines_.consume(n);
    return true;
  }
  Terminal::RawMode raw(terminal_);
  for (;;) {
    std::string_view pending = lines_.pending();
    std::size_t n = pending.empty() ? 0 : key_length(pending, encoding_);
    if (n > 0) {
      lines_.consume(n);
      return terminal_.pending_signal() == 0;
    }
    // The key's first bytes came alone: its rest follows at once or not at
    // all.
    switch (terminal_.wait_event(pending.empty() ? -1 : key_rest_ms)) {
      case Terminal::Event::input:
        if (!lines_.read_more()) return false;
        break;
      case Terminal::Event::timed_out:
        lines_.consume(pending.size());
        return terminal_.pending_signal() == 0;
      case Terminal::Event::resized:
      case Terminal::Event::continued:
        if (terminal_.full_screen()) redraw(false);
        break;
      case Terminal::Event::ended: return false;
    }
  }
}

bool PosixConsole::wait_key() {
  if (terminal_.pending_signal() != 0 || input_ended_) return false;
  if (in_is_tty_) {
    // A key typed ahead is taken at once: nothing waits, nothing need go out.
    bool at_hand = !lines_.pending().empty() && key_length(lines_.pending(), encoding_) > 0;
    // The terminal stops echoing before the pause shows: a key typed the
    // moment it appears is then not echoed after it.
    std::optional<Terminal::RawMode> raw;
    if (!at_hand) {
      raw.emplace(terminal_);
      flush();
      write_echo();
    }
    if (!page_held_output()) return false;
    return read_key();
  }
  return lines_.skip_line() && terminal_.pending_signal() == 0;
}

void PosixConsole::keep_colours(std::string_view on, std::string_view off) {
  terminal_.colours(on, off);
}

void PosixConsole::finish() {
  flush();
  pager_.release();
  // The shell's screen again, and the goodbye on it so that the shell's
  // prompt starts on a line of its own.
  if (std::string_view back = terminal_.give_screen_back(); !back.empty()) {
    write_out(back);
    if (!farewell().empty()) {
      std::string bye = to_utf8_ ? GbkToUtf8().convert(farewell()) : std::string(farewell());
      bye += "\n";
      write_out(bye);
    }
  } else if (out_kind_ != Output::file_or_pipe && !farewell().empty()) {
    // The goodbye stayed on the terminal: the shell's prompt goes below it.
    write_out("\n");
  }
  if (out_error_ == 0) return;
  std::string line = "course-select: 写入标准输出失败：";
  line += std::strerror(out_error_);
  line += "\n";
  write_text(Stream::err, line);
}

int PosixConsole::exit_status() const {
  if (int sig = terminal_.pending_signal()) return 128 + sig;
  return out_error_ != 0 ? 1 : 0;
}

}  // namespace console
