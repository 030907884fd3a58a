#include "platform/drawn_line.h"

#include <algorithm>

namespace console {

namespace {

constexpr std::size_t tab_stop = 8;
constexpr std::size_t most_backspaces = 3;  // past this, ESC[nD is shorter

void csi(std::size_t n, char final, std::string& out) {
  out += "\x1b[";
  if (n != 1) out += std::to_string(n);
  out += final;
}

}  // namespace

void DrawnLine::start(std::size_t start, std::size_t columns, std::size_t rows) {
  columns_ = std::max<std::size_t>(columns, 1);
  rows_ = std::max<std::size_t>(rows, 1);
  start_ = std::min(start, columns_ - 1);
  text_.clear();
  shown_.clear();
  cells_.clear();
  end_ = cursor_ = {0, start_};
  lowest_row_ = 0;
}

bool DrawnLine::update(std::string_view text, std::size_t cursor, std::string& out) {
  return change(text, cursor, out, Reach::window);
}

void DrawnLine::draw(std::string_view text, std::size_t cursor, std::string& out) {
  change(text, cursor, out, Reach::any_row);
}

void DrawnLine::leave(std::string& out) {
  move(cursor_, end_, out);
  cursor_ = end_;
  // A full last row has taken the cursor down already.
  bool wrapped = end_.column == 0 && end_.row > 0 && !cells_.empty();
  if (!wrapped) out += "\r\n";
}

bool DrawnLine::change(std::string_view text, std::size_t cursor, std::string& out, Reach reach) {
  bool any_row = reach == Reach::any_row;
  if (text == text_) {
    Place to = place_of(cursor);
    if (!any_row && !reachable(to)) return false;
    move(cursor_, to, out);
    cursor_ = to;
    return true;
  }
  std::size_t k = first_changed(text);
  Place from = writing_place(k);
  if (!any_row && !reachable(from)) return false;
  std::string bytes;
  move(cursor_, from, bytes);
  Place old_end = end_;
  std::size_t at = k < cells_.size() ? cells_[k].at : text_.size();
  std::size_t shown_at = k < cells_.size() ? cells_[k].shown_at : shown_.size();
  text_.resize(at);
  shown_.resize(shown_at);
  cells_.resize(k);
  bool skipped = lay_out_from(text, at, from);
  std::string_view rest = std::string_view(shown_).substr(shown_at);
  // What is written covers the old line unless that went on further, or a
  // wide character that did not fit left a cell of the old one unwritten.
  bool old_tail =
      end_.row < old_end.row || (end_.row == old_end.row && end_.column < old_end.column);
  if (rest.empty()) {
    // One column taken back on the same row: a space is the shortest erase.
    if (old_end.row == from.row && old_end.column == from.column + 1)
      bytes += " \b";
    else if (old_tail)
      bytes += "\x1b[J";
  } else {
    if (old_tail || (skipped && old_end != from)) bytes += "\x1b[J";
    bytes += rest;
    // A row filled to its last column: the line break takes the cursor to
    // where the line's end is, the next row's start.
    if (end_.column == 0 && cells_.back().row < end_.row) bytes += "\r\n";
  }
  lowest_row_ = std::max(lowest_row_, end_.row);
  Place to = place_of(cursor);
  move(end_, to, bytes);
  cursor_ = to;
  out += bytes;
  return any_row || reachable(to);
}

std::size_t DrawnLine::first_changed(std::string_view text) const {
  std::size_t same = static_cast<std::size_t>(
      std::mismatch(text_.begin(), text_.end(), text.begin(), text.end()).first - text_.begin());
  auto first_at_or_after =
      std::lower_bound(cells_.begin(), cells_.end(), same,
                       [](const Cell& c, std::size_t byte) { return c.at < byte; });
  std::size_t k = static_cast<std::size_t>(first_at_or_after - cells_.begin());
  // A change inside a character redraws it whole.
  if (same < text_.size() && (k == cells_.size() || cells_[k].at > same)) --k;
  // A mark that joins the character before it changes that character.
  if (k > 0 && encoding_ == Encoding::utf8) {
    const Cell& before = cells_[k - 1];
    std::size_t next = k < cells_.size() ? cells_[k].at : text_.size();
    Character c = character_at(text.substr(before.at), before.column, encoding_);
    if (c.bytes != next - before.at) --k;
  }
  return k;
}

Place DrawnLine::writing_place(std::size_t k) const {
  if (k == 0) return {0, start_};
  const Cell& c = cells_[k - 1];
  std::size_t column = c.column + c.columns;
  if (column >= columns_) return {c.row + 1, 0};
  return {c.row, column};
}

Place DrawnLine::place_of(std::size_t byte) const {
  auto cell = std::lower_bound(cells_.begin(), cells_.end(), byte,
                               [](const Cell& c, std::size_t b) { return c.at < b; });
  if (cell == cells_.end()) return end_;
  return {cell->row, cell->column};
}

// As lay_out places the characters, from a place within the line; true
// when a character that did not fit left the end of a row empty.
bool DrawnLine::lay_out_from(std::string_view text, std::size_t at, Place from) {
  Place p = from;
  bool skipped = false;
  while (at < text.size()) {
    Character c = character_at(text.substr(at), p.column, encoding_);
    bool tab = text[at] == '\t';
    if (p.column > 0 && (tab ? p.column >= columns_ : p.column + c.columns > columns_)) {
      skipped = skipped || p.column < columns_;
      p = {p.row + 1, 0};
    }
    if (tab) c.columns = std::min(tab_stop - p.column % tab_stop, columns_ - p.column);
    cells_.push_back({static_cast<std::uint32_t>(text_.size()),
                      static_cast<std::uint32_t>(shown_.size()), static_cast<std::uint32_t>(p.row),
                      static_cast<std::uint32_t>(p.column), static_cast<std::uint32_t>(c.columns)});
    text_.append(text.substr(at, c.bytes));
    if (tab)
      shown_.append(c.columns, ' ');
    else
      shown_.append(text.substr(at, c.bytes));
    p.column += c.columns;
    at += c.bytes;
  }
  if (p.column >= columns_) p = {p.row + 1, 0};
  end_ = p;
  return skipped;
}

void DrawnLine::move(Place from, Place to, std::string& out) const {
  if (to.row < from.row) csi(from.row - to.row, 'A', out);
  if (to.row > from.row) csi(to.row - from.row, 'B', out);
  if (to.column == from.column) return;
  if (to.column == 0) {
    out += '\r';
  } else if (to.column > from.column) {
    csi(to.column - from.column, 'C', out);
  } else if (from.column - to.column <= most_backspaces) {
    out.append(from.column - to.column, '\b');
  } else {
    csi(from.column - to.column, 'D', out);
  }
}

}  // namespace console
