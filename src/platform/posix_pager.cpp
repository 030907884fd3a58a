#include "platform/posix_pager.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/gbk_edge.h"
#include "platform/grouped_number.h"
#include "platform/line_editor.h"
#include "platform/screen_rows.h"

namespace console {

namespace {

constexpr std::uint64_t rows_per_mark = 64;
constexpr std::size_t block_bytes = 64 * 1024;
constexpr std::size_t longest_found_line = 1 << 20;  // a longer line is searched in parts
constexpr int rest_of_key_ms = 50;

constexpr std::string_view reverse_on = "\x1b[7m";
constexpr std::string_view reverse_off = "\x1b[27m";
constexpr std::string_view erase_row_end = "\x1b[K";
constexpr std::string_view not_found = "未找到：";

std::string cursor_to(std::size_t row) { return "\x1b[" + std::to_string(row) + ";1H"; }

// The part of terminal text that takes at most `columns` columns, cut at a
// character's edge.
std::string_view fitted(std::string_view text, std::size_t columns, Encoding encoding) {
  std::size_t used = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t n = key_length(text.substr(at), encoding);
    if (n == 0) n = text.size() - at;
    Character c = character_at(text.substr(at, n), used, encoding);
    if (text[at] != '\x1b' && used + c.columns > columns) break;
    if (text[at] != '\x1b') used += c.columns;
    at += n;
  }
  return text.substr(0, at);
}

}  // namespace

std::string pager_status(std::uint64_t first, std::uint64_t last, std::uint64_t total) {
  return "-- 第 " + text::grouped(first) + "-" + text::grouped(last) + " 行，共 " +
      text::grouped(total) + " 行  空格 下一页  b 上一页  回车 下一行  / 查找  q 到末尾 --";
}

struct Pager::Key {
  enum class Kind { pressed, resized, continued, input_ended, stopped };
  Kind kind;
  std::string bytes;
};

Pager::Pager(Terminal& terminal, LineReader& typed, int in_fd, int out_fd, Encoding encoding,
             Out out)
    : terminal_(terminal),
      typed_(typed),
      in_fd_(in_fd),
      out_fd_(out_fd),
      encoding_(encoding),
      out_(std::move(out)) {
  resizes_seen_ = terminal_.resizes();
  cached_ = window_now();
}

Pager::Window Pager::window_now() const {
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
    return {24, 80};
  return {std::max<std::size_t>(size.ws_row, 2), size.ws_col};
}

bool Pager::typed_input_waiting() {
  if (!typed_.pending().empty()) return true;
  pollfd p{in_fd_, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

bool Pager::taller_than(const Window& w, std::string_view shown) const {
  RowScanner scanner(w.columns, encoding_);
  scanner.scan(terminal_.record().screen());
  scanner.scan(shown);
  return scanner.rows() > w.rows;
}

bool Pager::holds(std::string_view shown) {
  if (!enabled_ || state_ == State::passive) return false;
  if (state_ == State::holding) {
    if (spool_.append(shown)) return true;
    // No room for more: all goes out as it would have.
    release();
    out_(shown);
    state_ = State::passive;
    return true;
  }
  if (terminal_.resizes() != resizes_seen_) {
    resizes_seen_ = terminal_.resizes();
    cached_ = window_now();
  }
  if (!taller_than(cached_, shown)) return false;
  // Taller than the window as it was: as it is now?
  cached_ = window_now();
  if (!taller_than(cached_, shown)) return false;
  if (typed_input_waiting() || !spool_.open() || !spool_.append(terminal_.record().screen()) ||
      !spool_.append(shown)) {
    spool_.close();
    state_ = State::passive;
    return false;
  }
  state_ = State::holding;
  return true;
}

bool Pager::end_screen(std::string_view last_bytes) {
  bool held = state_ == State::holding;
  if (held) {
    release();
    out_(last_bytes);
  }
  state_ = State::watching;
  return held;
}

void Pager::release() {
  if (state_ == State::holding) {
    std::string block(block_bytes, '\0');
    for (std::uint64_t at = 0; at < spool_.size();) {
      std::size_t n = spool_.read_at(at, block);
      if (n == 0) break;
      out_({block.data(), n});
      at += n;
    }
  }
  spool_.close();
  state_ = State::passive;
}

Pager::Outcome Pager::page() {
  if (state_ != State::holding) {
    state_ = State::watching;
    return Outcome::go_on;
  }
  // Typed while the screen was made: the keys are for the reads, not for
  // paging.
  if (typed_input_waiting()) {
    release();
    state_ = State::watching;
    return Outcome::go_on;
  }
  Outcome outcome = run();
  spool_.close();
  state_ = State::watching;
  return outcome;
}

void Pager::index(std::size_t columns) {
  indexed_columns_ = columns;
  every_64th_.assign(1, 0);
  RowScanner scanner(columns, encoding_);
  std::string block(block_bytes, '\0');
  std::uint64_t row = 0;
  for (std::uint64_t at = 0; at < spool_.size();) {
    std::size_t n = spool_.read_at(at, block);
    if (n == 0) break;
    scanner.scan({block.data(), n}, [&](std::uint64_t offset) {
      if (++row % rows_per_mark == 0) every_64th_.push_back(offset);
    });
    at += n;
  }
  total_rows_ = scanner.rows();
}

// The offsets at which rows first to first + count - 1 start, and the one
// after them (the spool's end for rows past the last).
std::vector<std::uint64_t> Pager::row_starts(std::uint64_t first, std::uint64_t count) {
  std::vector<std::uint64_t> starts;
  std::uint64_t mark = std::min<std::uint64_t>(first / rows_per_mark, every_64th_.size() - 1);
  std::uint64_t row = mark * rows_per_mark;
  std::uint64_t base = every_64th_[mark];
  if (row >= first) starts.push_back(base);
  RowScanner scanner(indexed_columns_, encoding_);
  std::string block(block_bytes, '\0');
  for (std::uint64_t at = base; at < spool_.size() && starts.size() <= count;) {
    std::size_t n = spool_.read_at(at, block);
    if (n == 0) break;
    scanner.scan({block.data(), n}, [&](std::uint64_t offset) {
      if (++row >= first && starts.size() <= count) starts.push_back(base + offset);
    });
    at += n;
  }
  while (starts.size() <= count) starts.push_back(spool_.size());
  return starts;
}

std::string Pager::bytes_between(std::uint64_t from, std::uint64_t to) {
  std::string bytes(static_cast<std::size_t>(to - from), '\0');
  bytes.resize(spool_.read_at(from, bytes));
  return bytes;
}

std::string Pager::for_terminal(std::string_view gbk) const {
  if (encoding_ != Encoding::utf8) return std::string(gbk);
  return GbkToUtf8().convert(gbk);
}

void Pager::draw(const Window& w) {
  if (w.columns != indexed_columns_) index(w.columns);
  std::size_t shown_rows = w.rows - 1;
  std::uint64_t last_top = total_rows_ > shown_rows ? total_rows_ - shown_rows : 0;
  // A row found goes to the top even near the end; rows past the end
  // stay empty then.
  top_ = std::min(top_, std::max(last_top, found_top_));
  std::vector<std::uint64_t> starts = row_starts(top_, shown_rows);
  std::string out(window_clear);
  std::string rows = bytes_between(starts.front(), starts.back());
  for (std::size_t k = 0; k < shown_rows && top_ + k < total_rows_; ++k) {
    std::string_view row =
        std::string_view(rows).substr(static_cast<std::size_t>(starts[k] - starts.front()),
                                      static_cast<std::size_t>(starts[k + 1] - starts[k]));
    while (!row.empty() && (row.back() == '\n' || row.back() == '\r')) row.remove_suffix(1);
    out += cursor_to(k + 1);
    out += row;
  }
  out_(out);
  std::uint64_t last = std::min<std::uint64_t>(top_ + shown_rows, total_rows_);
  draw_status(w, for_terminal(pager_status(top_ + 1, last, total_rows_)));
}

void Pager::draw_status(const Window& w, std::string_view terminal_text) {
  std::string out = cursor_to(w.rows);
  out += erase_row_end;
  out += reverse_on;
  out += fitted(terminal_text, w.columns - 1, encoding_);
  out += reverse_off;
  out_(out);
}

void Pager::draw_last_window(const Window& w) {
  if (w.columns != indexed_columns_) index(w.columns);
  std::uint64_t first = total_rows_ > w.rows ? total_rows_ - w.rows : 0;
  std::uint64_t from = row_starts(first, 0).front();
  std::string out(window_clear);
  out_(out);
  std::string block(block_bytes, '\0');
  for (std::uint64_t at = from; at < spool_.size();) {
    std::size_t n = spool_.read_at(at, block);
    if (n == 0) break;
    out_({block.data(), n});
    at += n;
  }
}

std::optional<std::uint64_t> Pager::find(std::string_view text, std::uint64_t from_row) {
  if (text.empty()) return std::nullopt;
  std::uint64_t mark = std::min<std::uint64_t>(from_row / rows_per_mark, every_64th_.size() - 1);
  std::uint64_t row = mark * rows_per_mark;
  std::uint64_t base = every_64th_[mark];
  RowScanner scanner(indexed_columns_, encoding_);
  std::string line;                   // the line being read, from the row at its start
  std::uint64_t line_row = row;       // the row of the line's first byte
  std::vector<std::uint64_t> row_at;  // where in `line` each row after its first starts
  std::vector<std::uint64_t> pending_starts;

  // A match counts only where a character starts: in GBK a trail byte may
  // look like an ASCII letter.
  auto search_line = [&]() -> std::optional<std::uint64_t> {
    for (std::size_t at = 0; at + text.size() <= line.size();) {
      if (line.compare(at, text.size(), text) == 0) {
        std::uint64_t r = line_row;
        for (std::uint64_t start : row_at)
          if (start <= at) ++r;
        if (r >= from_row) return r;
      }
      std::size_t n = key_length(std::string_view(line).substr(at), encoding_);
      at += n == 0 ? 1 : n;
    }
    return std::nullopt;
  };

  std::string block(block_bytes, '\0');
  std::uint64_t at = base;
  std::size_t k_start = 0;
  for (; at < spool_.size();) {
    std::size_t n = spool_.read_at(at, block);
    if (n == 0) break;
    pending_starts.clear();
    scanner.scan({block.data(), n},
                 [&](std::uint64_t offset) { pending_starts.push_back(base + offset); });
    k_start = 0;
    for (std::size_t k = 0; k < n; ++k) {
      std::uint64_t offset = at + k;
      while (k_start < pending_starts.size() && pending_starts[k_start] <= offset) {
        ++row;
        if (!line.empty()) row_at.push_back(line.size());
        ++k_start;
      }
      if (line.empty() && row_at.empty()) line_row = row;
      char ch = block[k];
      if (ch == '\n' || line.size() >= longest_found_line) {
        if (std::optional<std::uint64_t> r = search_line()) return r;
        line.clear();
        row_at.clear();
        if (ch == '\n') continue;
      }
      line += ch;
    }
    at += n;
  }
  return search_line();
}

Pager::Key Pager::next_key() {
  for (;;) {
    std::string_view pending = typed_.pending();
    std::size_t n = pending.empty() ? 0 : key_length(pending, encoding_);
    if (n > 0) {
      Key key{Key::Kind::pressed, std::string(pending.substr(0, n))};
      typed_.consume(n);
      return key;
    }
    switch (terminal_.wait_event(pending.empty() ? -1 : rest_of_key_ms)) {
      case Terminal::Event::input:
        if (!typed_.read_more()) return {Key::Kind::input_ended, {}};
        break;
      case Terminal::Event::timed_out: {
        Key key{Key::Kind::pressed, std::string(pending)};
        typed_.consume(pending.size());
        return key;
      }
      case Terminal::Event::resized: return {Key::Kind::resized, {}};
      case Terminal::Event::continued: return {Key::Kind::continued, {}};
      case Terminal::Event::ended: return {Key::Kind::stopped, {}};
    }
  }
}

namespace {

enum class Move {
  none,
  next_page,
  previous_page,
  row_on,
  row_back,
  first,
  last,
  find,
  find_again,
  quit,
  redraw,
  interrupt,
  end_input
};

Move move_of(std::string_view key) {
  if (key == " ") return Move::next_page;
  if (key == "b") return Move::previous_page;
  if (key == "\r" || key == "\n") return Move::row_on;
  if (key == "g") return Move::first;
  if (key == "G") return Move::last;
  if (key == "/") return Move::find;
  if (key == "n") return Move::find_again;
  if (key == "q") return Move::quit;
  if (key == "\x0c") return Move::redraw;
  if (key == "\x03") return Move::interrupt;
  if (key == "\x04") return Move::end_input;
  if (key.size() == 3 && key.starts_with("\x1bO")) {
    switch (key[2]) {
      case 'A': return Move::row_back;
      case 'B': return Move::row_on;
      case 'H': return Move::first;
      case 'F': return Move::last;
    }
    return Move::none;
  }
  if (key.size() < 3 || !key.starts_with("\x1b[")) return Move::none;
  char final = key.back();
  std::string_view parameters = key.substr(2, key.size() - 3);
  switch (final) {
    case 'A': return Move::row_back;
    case 'B': return Move::row_on;
    case 'H': return Move::first;
    case 'F': return Move::last;
    case '~':
      if (parameters == "5") return Move::previous_page;
      if (parameters == "6") return Move::next_page;
      if (parameters == "1" || parameters == "7") return Move::first;
      if (parameters == "4" || parameters == "8") return Move::last;
  }
  return Move::none;
}

}  // namespace

Pager::Outcome Pager::run() {
  Terminal::RawMode raw(terminal_);
  top_ = 0;
  indexed_columns_ = 0;
  Window w = window_now();
  draw(w);
  auto interrupted = [&] {
    // Where the interrupt character comes as a byte, it does what it does
    // at an empty prompt.
    raise(SIGINT);
    return Outcome::stopped;
  };
  for (;;) {
    Key key = next_key();
    switch (key.kind) {
      case Key::Kind::stopped: return Outcome::stopped;
      case Key::Kind::input_ended: return Outcome::input_ended;
      case Key::Kind::resized:
      case Key::Kind::continued:
        w = window_now();
        draw(w);
        continue;
      case Key::Kind::pressed: break;
    }
    std::size_t page_rows = w.rows - 1;
    Move move = move_of(key.bytes);
    if (move != Move::none) found_top_ = 0;
    switch (move) {
      case Move::none: continue;
      case Move::next_page: top_ += page_rows; break;
      case Move::previous_page: top_ = top_ > page_rows ? top_ - page_rows : 0; break;
      case Move::row_on: ++top_; break;
      case Move::row_back: top_ = top_ > 0 ? top_ - 1 : 0; break;
      case Move::first: top_ = 0; break;
      case Move::last: top_ = total_rows_; break;
      case Move::redraw: break;
      case Move::interrupt: return interrupted();
      case Move::quit:
      case Move::end_input:
        draw_last_window(window_now());
        return move == Move::quit ? Outcome::go_on : Outcome::input_ended;
      case Move::find: {
        // The text is typed on the status line.
        std::string text;
        bool given_up = false;
        for (;;) {
          draw_status(w, "/" + text);
          Key typed = next_key();
          if (typed.kind == Key::Kind::stopped) return Outcome::stopped;
          if (typed.kind == Key::Kind::input_ended) return Outcome::input_ended;
          if (typed.kind != Key::Kind::pressed) {
            w = window_now();
            draw(w);
            continue;
          }
          std::string_view b = typed.bytes;
          if (b == "\r" || b == "\n") break;
          if (b == "\x03") return interrupted();
          if (b == "\x1b") {
            given_up = true;
            break;
          }
          if (b == "\x7f" || b == "\b") {
            // The last whole character goes.
            std::size_t last = 0;
            for (std::size_t at = 0; at < text.size();) {
              last = at;
              std::size_t n = key_length(std::string_view(text).substr(at), encoding_);
              at += n == 0 ? text.size() - at : n;
            }
            text.resize(last);
            continue;
          }
          if (static_cast<unsigned char>(b.front()) >= 0x20 && b.front() != '\x7f' &&
              b.front() != '\x1b')
            text += b;
        }
        if (given_up || text.empty()) break;
        found_ = text;
        [[fallthrough]];
      }
      case Move::find_again: {
        if (found_.empty()) break;
        if (std::optional<std::uint64_t> row = find(found_, top_ + 1)) {
          top_ = found_top_ = *row;
          break;
        }
        draw(w);
        draw_status(w, for_terminal(not_found) + found_);
        continue;
      }
    }
    draw(w);
  }
}

}  // namespace console
