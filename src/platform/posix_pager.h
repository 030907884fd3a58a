// Long screens at a terminal, a window at a time. What a screen shows
// from its last clear is watched as it goes out; once it is taller than
// the window, and no typed input is waiting, the rest is held back in an
// unlinked temporary file (Spool) instead, and at the screen's next read
// it is shown a window at a time, with a status line of our own in reverse
// video on the window's last row. q shows the last window, which always
// holds the row the read waits on, and the screen goes on as it would
// have. Where typed input is waiting (a paste, a script typed ahead), or
// no file can be made, the output goes out at once as it always did.
//
// The keys while paging:
//   Space, PgDn (ESC[6~)                 the next window
//   b, PgUp (ESC[5~)                     the window before
//   Enter, Down (ESC[B, ESCOB)           one row on
//   Up (ESC[A, ESCOA)                    one row back
//   g, Home (ESC[H, ESCOH, ESC[1~, ESC[7~)  the first window
//   G, End (ESC[F, ESCOF, ESC[4~, ESC[8~)   the last window
//   / text Enter                         the next row that holds the text,
//                                        at the top (Backspace edits it,
//                                        Esc gives up); n finds it again
//   q                                    the last window, and paging ends
//   Ctrl-L, a resize, fg                 the window drawn again, at its
//                                        size then
//   Ctrl-C, Ctrl-D                       as on an empty line at a prompt:
//                                        the run ends, the input ends
// Any other key is ignored. Escape sequences sent while paging, besides
// those of posix_terminal.h: ESC[r;cH (the cursor to row r, column c),
// ESC[7m and ESC[27m (reverse video on and off), ESC[K (erase to the
// row's end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line_reader.h"
#include "platform/posix_spool.h"
#include "platform/posix_terminal.h"
#include "platform/text_encoding.h"

namespace console {

// The status line's text (GBK) for rows first to last (from 1) of `total`.
std::string pager_status(std::uint64_t first, std::uint64_t last, std::uint64_t total);

class Pager {
 public:
  using Out = std::function<void(std::string_view)>;

  // `out` writes bytes to the terminal as they are.
  Pager(Terminal& terminal, LineReader& typed, int in_fd, int out_fd, Encoding encoding, Out out);

  // Paging is on unless the user turned it off.
  void set_enabled(bool on) { enabled_ = on; }

  // `shown` is about to go out, and the screen's record does not hold it
  // yet (the record keeps only a screen's tail, and a held screen is kept
  // from its top): true when the pager holds it back.
  bool holds(std::string_view shown);

  // The window is about to be cleared without a read since the screen
  // began: what was held goes out as it is, with `last_bytes` after it
  // (true then; false when nothing was held and last_bytes is the
  // caller's to write), and the next screen is watched.
  bool end_screen(std::string_view last_bytes);

  enum class Outcome {
    go_on,        // the read may go on
    input_ended,  // Ctrl-D while paging: as the end of input
    stopped,      // a signal asked the run to end
  };
  // At the screen's read: shows what was held, a window at a time.
  Outcome page();

  // What is held goes out as it is: the run ends without a read.
  void release();

  // Whether output is held back for paging at the next read.
  bool holding() const { return state_ == State::holding; }

 private:
  enum class State { watching, holding, passive };
  struct Window {
    std::size_t rows;
    std::size_t columns;
  };
  struct Key;

  Window window_now() const;
  // Whether the screen so far and `shown` after it take more rows than w.
  bool taller_than(const Window& w, std::string_view shown) const;
  bool typed_input_waiting();
  void start_holding();
  Outcome run();
  Key next_key();
  void index(std::size_t columns);
  std::vector<std::uint64_t> row_starts(std::uint64_t first, std::uint64_t count);
  std::string bytes_between(std::uint64_t from, std::uint64_t to);
  void draw(const Window& w);
  void draw_status(const Window& w, std::string_view terminal_text);
  void draw_last_window(const Window& w);
  std::optional<std::uint64_t> find(std::string_view text, std::uint64_t from_row);
  std::string for_terminal(std::string_view gbk) const;

  Terminal& terminal_;
  LineReader& typed_;
  int in_fd_;
  int out_fd_;
  Encoding encoding_;
  Out out_;
  bool enabled_ = true;
  State state_ = State::watching;
  Window cached_{24, 80};         // the window's size when last read
  std::size_t resizes_seen_ = 0;  // the terminal's count of resizes then
  Spool spool_;
  // Every 64th row's offset in the spool, for the width it was laid out in.
  std::size_t indexed_columns_ = 0;
  std::uint64_t total_rows_ = 0;
  std::vector<std::uint64_t> every_64th_;
  std::uint64_t top_ = 0;        // the row at the window's top, from 0
  std::string found_;            // the text the last find looked for
  std::uint64_t found_top_ = 0;  // the row it found, while it is at the top
};

}  // namespace console
