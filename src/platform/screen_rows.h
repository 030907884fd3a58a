// The rows a text takes in a window of a given width, as the terminal lays
// it out: a line break or a character that does not fit starts the next
// row, a tab goes to the next multiple of eight, escape sequences take no
// room, and a wide character takes two columns. The text comes in pieces
// (a character or an escape sequence may be cut between them); each row's
// start is told as an offset into the whole text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/text_encoding.h"

namespace console {

class RowScanner {
 public:
  RowScanner(std::size_t columns, Encoding encoding);

  // Called with the offset at which each row after the first starts.
  using RowStart = std::function<void(std::uint64_t offset)>;

  // The next piece of the text; `at_row` (may be empty) hears of each row
  // that starts in it.
  void scan(std::string_view piece, const RowStart& at_row = {});

  // The rows so far, the one the cursor stands on included.
  std::uint64_t rows() const { return row_ + 1; }
  std::size_t columns() const { return columns_; }

 private:
  void step(std::string_view unit, std::uint64_t offset, const RowStart& at_row);

  std::size_t columns_;
  Encoding encoding_;
  std::uint64_t row_ = 0;      // the row the cursor is on, from 0
  std::size_t column_ = 0;     // its column
  std::uint64_t scanned_ = 0;  // bytes of the text taken whole so far
  std::string carry_;          // a unit cut at the end of the last piece
};

// The rows of a whole text.
std::uint64_t rows_of(std::string_view text, std::size_t columns, Encoding encoding);

}  // namespace console
