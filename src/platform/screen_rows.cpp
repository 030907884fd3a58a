#include "platform/screen_rows.h"

#include <algorithm>

#include "platform/line_editor.h"

namespace console {

namespace {

constexpr std::size_t tab_stop = 8;

// The bytes of the first unit of text: an escape sequence or a character,
// or 0 when the text may be cut in the middle of one.
std::size_t unit_length(std::string_view text, Encoding encoding) {
  return key_length(text, encoding);
}

}  // namespace

RowScanner::RowScanner(std::size_t columns, Encoding encoding)
    : columns_(std::max<std::size_t>(columns, 1)), encoding_(encoding) {}

void RowScanner::scan(std::string_view piece, const RowStart& at_row) {
  // A unit cut at the last piece's end is made whole first.
  while (!carry_.empty() && !piece.empty()) {
    carry_ += piece.front();
    piece.remove_prefix(1);
    std::size_t n = unit_length(carry_, encoding_);
    if (n == 0) continue;
    std::string unit = carry_.substr(0, n);
    std::string rest = carry_.substr(n);
    step(unit, scanned_, at_row);
    scanned_ += n;
    carry_.clear();
    // Bytes taken past the unit go back in front of the piece.
    if (!rest.empty()) {
      scan(rest, at_row);
    }
  }
  while (!piece.empty()) {
    std::size_t n = unit_length(piece, encoding_);
    if (n == 0) {
      carry_.assign(piece);
      return;
    }
    step(piece.substr(0, n), scanned_, at_row);
    scanned_ += n;
    piece.remove_prefix(n);
  }
}

void RowScanner::step(std::string_view unit, std::uint64_t offset, const RowStart& at_row) {
  auto next_row = [&](std::uint64_t starts_at) {
    ++row_;
    column_ = 0;
    if (at_row) at_row(starts_at);
  };
  unsigned char lead = static_cast<unsigned char>(unit.front());
  if (lead == '\n') {
    next_row(offset + 1);
    return;
  }
  if (lead == '\r') {
    column_ = 0;
    return;
  }
  if (lead == '\b') {
    if (column_ > 0) --column_;
    return;
  }
  if (lead == 0x1b) return;  // an escape sequence takes no room
  if (lead == '\t') {
    if (column_ >= columns_) next_row(offset);
    column_ = std::min((column_ / tab_stop + 1) * tab_stop, columns_);
    return;
  }
  Character c = character_at(unit, column_, encoding_);
  if (c.columns == 0) return;
  if (column_ > 0 && column_ + c.columns > columns_) next_row(offset);
  column_ = std::min(column_ + c.columns, columns_);
}

std::uint64_t rows_of(std::string_view text, std::size_t columns, Encoding encoding) {
  RowScanner scanner(columns, encoding);
  scanner.scan(text);
  return scanner.rows();
}

}  // namespace console
