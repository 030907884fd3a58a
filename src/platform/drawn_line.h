// What the terminal shows of the line being typed, and the fewest bytes
// that turn it into the line as the editor holds it now. A key at the end
// of the line writes the character it adds, or takes one back with a
// backspace, a space and a backspace; a key in the middle writes the rest
// of the line from the first character that changed and takes the cursor
// back; a cursor key only moves the cursor. Typing a long line thus costs
// a few bytes a key, not the whole line each time.
//
// The line is laid out as lay_out does (line_editor.h): a character that
// does not fit in what is left of a row starts the next one, as the
// terminal wraps it, and a row filled to its last column is followed by a
// line break at the line's end, so that the terminal's cursor is never
// left waiting in the last column. The rows above the window's top are out
// of the cursor's reach: a change that would have to go there is refused,
// and the caller draws the whole window again.
//
// The bytes sent, beside the line's own characters (tabs as spaces):
//   BS                 the cursor one column left (up to three in a row)
//   CR, CR LF          the row's start; the next row's start after a full row
//   ESC[nA ESC[nB      the cursor n rows up, down
//   ESC[nC ESC[nD      the cursor n columns right, left
//   ESC[J              erase from the cursor to the window's end
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line_editor.h"
#include "platform/text_encoding.h"

namespace console {

class DrawnLine {
 public:
  explicit DrawnLine(Encoding encoding) : encoding_(encoding) {}

  // A line starts at column `start` (less than `columns`) of a window
  // `columns` wide and `rows` tall, with the terminal's cursor there;
  // nothing of it is shown yet.
  void start(std::size_t start, std::size_t columns, std::size_t rows);

  // Appends to out the bytes that show `text` with the cursor before its
  // byte `cursor`. False, with nothing appended, when they would have to
  // move the cursor to a row above the window's top: the window is then to
  // be drawn again, and the line started and drawn anew.
  bool update(std::string_view text, std::size_t cursor, std::string& out);

  // The same, moving the cursor as far as the terminal lets it: for a line
  // drawn from its start after the window was drawn again.
  void draw(std::string_view text, std::size_t cursor, std::string& out);

  // Enter ended the line: appends the bytes that leave the cursor at the
  // start of the row below it.
  void leave(std::string& out);

  // The line as the screen shows it (tabs as spaces).
  std::string_view shown() const { return shown_; }
  // Where the line ends and the cursor stands, relative to its first row.
  Place end() const { return end_; }
  Place cursor() const { return cursor_; }

 private:
  struct Cell {              // one character of the line as it is shown
    std::uint32_t at;        // its first byte in text_
    std::uint32_t shown_at;  // its first byte in shown_
    std::uint32_t row;       // where it stands
    std::uint32_t column;
    std::uint32_t columns;  // how many it takes
  };
  enum class Reach { window, any_row };
  bool change(std::string_view text, std::size_t cursor, std::string& out, Reach reach);
  // The first character that changes when the line becomes `text`.
  std::size_t first_changed(std::string_view text) const;
  // Where the character `k` is written from: after the one before it.
  Place writing_place(std::size_t k) const;
  Place place_of(std::size_t byte) const;
  // Lays out text from byte `at` on, starting at `from`; true when a row
  // was left short of its last column.
  bool lay_out_from(std::string_view text, std::size_t at, Place from);
  bool reachable(Place p) const { return p.row + rows_ > lowest_row_; }
  void move(Place from, Place to, std::string& out) const;

  Encoding encoding_;
  std::size_t start_ = 0;
  std::size_t columns_ = 80;
  std::size_t rows_ = 24;
  std::string text_;            // the line as drawn, as typed
  std::string shown_;           // the same as the screen shows it
  std::vector<Cell> cells_;     // its characters
  Place end_{};                 // where the line ends
  Place cursor_{};              // where the terminal's cursor is
  std::size_t lowest_row_ = 0;  // the lowest row the line has reached
};

}  // namespace console
