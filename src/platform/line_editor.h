// The line editor of a POSIX terminal, as a model without any terminal:
// the line being typed (bytes as the terminal sends them, UTF-8 or GBK),
// the cursor, the lines typed before in this run, the keys, and where each
// character lands in a window of a given width.
//
// Characters: in UTF-8 one character is a code point and the zero-width
// ones that follow it, and takes the columns wcwidth gives it (East Asian
// wide and full-width two, ambiguous one); in GBK a pair of bytes is one
// character of two columns. A tab takes the columns to the next multiple
// of eight. Bytes that make no character, control bytes and escape
// sequences never become part of the line: a key without a binding is
// ignored.
//
// A word is a run of characters without white space (space or tab): the
// word keys move and remove whole characters, whatever the encoding.
//
// The keys (the escape sequences are listed in posix_terminal.h; what the
// screen is sent, in drawn_line.h):
//   printable characters and Tab   typed at the cursor
//   Enter (CR or LF)               ends the line
//   Left, Right, Ctrl-B, Ctrl-F    one character
//   Home, End, Ctrl-A, Ctrl-E      the line's start, its end
//   Backspace (DEL, Ctrl-H)        removes the character before the cursor
//   Delete                         removes the character under the cursor
//   Ctrl-D                         the end of input on an empty line,
//                                  elsewhere as Delete
//   Ctrl-U, Ctrl-K                 removes all before, all after the cursor
//   Ctrl-C                         clears the line; on an empty line it
//                                  interrupts the run, as the terminal's
//                                  own interrupt key would
//   Alt-B, Alt-F, Ctrl-Left,       the start of the word before the cursor,
//     Ctrl-Right                   the end of the word after it
//   Ctrl-W, Alt-D                  removes the word before, after the cursor
//   Up, Down, Ctrl-P, Ctrl-N       the lines typed before in this run
//   Ctrl-L                         draws the window again
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "platform/text_encoding.h"

namespace console {

// How many of the bytes make the first key: an escape sequence, one
// character, or one byte that makes none. 0 while the key may go on.
std::size_t key_length(std::string_view bytes, Encoding encoding);

// The columns the character at the front of `bytes` takes at column
// `column` of the row, and its length in bytes; width 0 for a byte that
// is no character. Zero-width characters after it count as part of it.
struct Character {
  std::size_t bytes = 1;
  std::size_t columns = 0;
  bool printable = false;  // a character that the line may hold
};
Character character_at(std::string_view bytes, std::size_t column, Encoding encoding);

// A place in the window, relative to the row where the line starts.
struct Place {
  std::size_t row = 0;
  std::size_t column = 0;
  bool operator==(const Place&) const = default;
};

// Where the cursor and the end of a line land, and the bytes that show it
// (tabs turned into spaces), for a line that starts at column `start` of a
// window `columns` wide. A character that does not fit in what is left of
// a row starts the next one, as the terminal wraps it.
struct Layout {
  Place cursor;
  Place end;  // a row filled to its last column ends at the next row's start
  std::string shown;
};
Layout lay_out(std::string_view text, std::size_t cursor, std::size_t start, std::size_t columns,
               Encoding encoding);

// The column at which text printed from a row's start leaves the cursor:
// escape sequences take none, a line break or CR starts again at 0.
std::size_t column_after(std::string_view printed, std::size_t columns, Encoding encoding);

class LineEditor {
 public:
  enum class Outcome {
    unchanged,    // nothing to show again
    edited,       // the line or the cursor changed
    redraw,       // the whole window is to be drawn again
    accepted,     // Enter ended the line
    ended,        // Ctrl-D on an empty line: the end of input
    interrupted,  // Ctrl-C on an empty line: the run is to end as at SIGINT
  };

  static constexpr std::size_t history_lines = 100;  // the oldest goes beyond this

  explicit LineEditor(Encoding encoding, std::size_t max_bytes);

  Encoding encoding() const { return encoding_; }

  // An empty line, the cursor at its start, the history at its end.
  void start();

  // Takes one key (as key_length cut it).
  Outcome press(std::string_view key);

  std::string_view text() const { return text_; }
  std::size_t cursor() const { return cursor_; }
  // More was typed than the line may hold: it is dropped when Enter ends it.
  bool too_long() const { return too_long_; }

  // Keeps an accepted line for Up and Down; empty lines and a repeat of
  // the last one are not kept.
  void remember(std::string_view line);

 private:
  Outcome insert(std::string_view character);
  Outcome erase(std::size_t from, std::size_t to);
  std::size_t next_boundary(std::size_t at) const;
  std::size_t previous_boundary(std::size_t at) const;
  std::size_t word_start_before(std::size_t at) const;
  std::size_t word_end_after(std::size_t at) const;
  Outcome escape_key(std::string_view key);
  Outcome control_key(unsigned char key);
  Outcome move_to(std::size_t at);
  Outcome recall(int step);

  Encoding encoding_;
  std::size_t max_bytes_;
  std::string text_;
  std::size_t cursor_ = 0;
  bool too_long_ = false;
  std::deque<std::string> history_;
  std::size_t recalled_ = 0;   // the history line shown; history_.size() for the new line
  std::string new_line_;       // the line being typed, kept while Up shows older ones
  bool new_too_long_ = false;  // whether that line went past max_bytes_
};

}  // namespace console
