// The console of a POSIX terminal or pipe: standard input and output.
//
// Output is queued in a 64 KiB buffer and sent when the buffer is full,
// before the program waits for input or a key, and at the end of the run:
// while typed lines are already at hand, nothing is written. Input is read
// in 64 KiB blocks and split into lines in memory; the descriptor is polled
// only when a read has to wait. On a UTF-8 terminal the GBK output is
// converted to UTF-8 and every typed line from UTF-8 to GBK before any read
// sees it; with any other codeset the bytes pass unchanged. A pause on a
// terminal takes one key press without Enter and without echo; elsewhere it
// takes one line. With both ends a terminal the run keeps to the alternate
// screen and lines are typed through the line editor (posix_terminal.h).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/drawn_line.h"
#include "platform/gbk_edge.h"
#include "platform/line_reader.h"
#include "platform/posix_pager.h"
#include "platform/posix_terminal.h"
#include "platform/terminal_kind.h"
#include "platform/text_encoding.h"

namespace console {

// The encoding of the terminal, from the user's locale.
Encoding encoding_from_locale();

// How long a key's first bytes wait for the rest of it.
inline constexpr int key_rest_ms = 50;

class PosixConsole : public Console, private ByteSource {
 public:
  PosixConsole(int in_fd, int out_fd, Encoding encoding,
               std::size_t out_capacity = default_queue_bytes);
  ~PosixConsole() override;
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

  // Long screens are paged at a full-screen terminal unless this turns it
  // off (posix_pager.h).
  void set_paging(bool on) { pager_.set_enabled(on); }

  bool next_line(std::string& gbk_line) override;
  bool wait_key() override;
  void clear(std::string_view sequence) override;
  void keep_colours(std::string_view on, std::string_view off) override;
  void finish() override;
  int exit_status() const override;

 private:
  std::size_t read_some(std::span<char> buffer) override;  // one block of input
  void send(std::string_view gbk) override;                // converts and writes out, all of it
  void write_out(std::string_view bytes);
  bool read_key();  // one key press from the terminal
  // One line typed through the line editor, its line break added.
  LineReader::Got edited_line(std::string_view& typed);
  // Enter ended the line being typed: it stays on the screen, and is the
  // line read unless it was too long.
  LineReader::Got accepted(std::string_view& typed);
  // The line the editor holds is the line read: kept for Up unless it
  // answers a menu or a question.
  LineReader::Got taken_ahead(std::string_view& typed);
  void show_taken_ahead(bool in_gbk, std::string_view typed, std::string_view gbk);
  // The screen since the last clear, then the line being typed if any.
  void redraw(bool with_line);
  // Where the line editor's line starts on its row, in a window of the
  // size it has now; the bytes that take the cursor there go to out.
  void start_line(std::string& out);
  // The line and its cursor as the editor holds them now, on the screen.
  void show_edit();
  // The line as typed stays on the screen, and the cursor goes below it.
  void leave_line();
  // Sends what the editor has to show, in one write.
  void write_echo();
  // What the keys at hand did to the line: the last outcome, whether the
  // line or the whole window needs drawing, and whether a key's first
  // bytes wait for the rest.
  struct KeysTaken {
    LineEditor::Outcome last = LineEditor::Outcome::unchanged;
    bool edited = false;
    bool whole = false;
    bool waiting_for_rest = false;
  };
  KeysTaken take_keys();
  // At a read: what the pager held back is shown first. False when the
  // run is to end or the input ended meanwhile.
  bool page_held_output();

  Terminal terminal_;                 // the terminal's state and the signals caught
  int in_fd_;                         // where input comes from
  int out_fd_;                        // where output goes
  Encoding encoding_;                 // whether the edge converts
  Output out_kind_;                   // a terminal, a dumb one, or a pipe or file
  bool in_is_tty_;                    // input is a terminal: a pause takes a key press
  bool in_may_wait_;                  // input is no regular file: a read may have to wait
  bool out_may_wait_;                 // output is no regular file: a write may have to wait
  bool out_gone_ = false;             // output failed or was closed: nothing more is written
  int out_error_ = 0;                 // the errno of a failed write, 0 for a closed pipe
  LineReader lines_{*this};           // input read but not handed out yet, as typed
  std::string typed_;                 // the line the editor handed out last
  std::optional<GbkToUtf8> to_utf8_;  // in UTF-8 only: carries a split character between sends
  std::optional<Utf8ToGbk> to_gbk_;   // in UTF-8 only: converts typed lines
  bool input_ended_ = false;          // Ctrl-D on an empty line was typed
  std::size_t sent_ = 0;              // GBK bytes that have left the queue (full screen only)
  std::size_t screen_from_ = 0;       // where in those the screen was last cleared
  std::string shown_;                 // one send as the terminal gets it (full screen only)
  DrawnLine line_;                    // the line being typed, as the screen shows it
  std::string echo_;                  // what the editor shows next, as the terminal gets it
  bool show_typed_ahead_ = false;     // the line read was typed ahead whole, not shown yet
  Pager pager_;                       // holds long screens back for paging
};

}  // namespace console
