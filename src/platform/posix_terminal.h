// The terminal as the run holds it: its modes, the alternate screen, the
// colours to give back around a stop, what the screen shows, the line
// editor, and the signals the run catches, all in one Terminal that the
// POSIX console owns.
//
// Set-up and restore are mirror images over one table of signals: the
// constructor remembers the modes and each signal's disposition and
// installs the handlers; the destructor puts them back in the reverse
// order. The handlers only record which signal came; the waits notice it.
// A signal that ends the process by default lets the run end the ordinary
// way, which gives the terminal back and exits with 128 + its number;
// Ctrl-Z (or a read or write from the background) gives the terminal back,
// stops the program, and takes the terminal again when the program is
// continued in the foreground (not after `bg`), which then draws the
// screen again; a resize draws it again too.
//
// With both ends a terminal that can move its cursor (TERM set, and not
// "dumb": full screen), the run keeps to the alternate
// screen, echo is off between reads (so type-ahead is shown once, by the
// editor, where it goes), and the terminal is in raw mode with signals on
// only while the editor or a pause reads; while the editor reads, the
// terminal's interrupt character is off, and Ctrl-C comes to the editor as
// a key (on an empty line it ends the run as SIGINT would; a SIGINT sent
// by kill ends it as ever). With only the input a terminal,
// a pause takes one key in the same raw mode and lines are read as the
// terminal's own line discipline gives them. Pipes and files are left as
// they are.
//
// Every escape sequence the terminal code and the line editor send or
// recognise:
//   sent     ESC[?1049h         the alternate screen, at the start and after a stop
//            ESC[?1049l         the shell's screen again, before a stop and at the end
//            ESC[H ESC[2J       the window cleared (the scrollback kept)
//            ESC[nA ESC[nC      the cursor n rows up, n columns right
//            ESC[J              erase from the cursor to the window's end
//            CR, CR LF          the row's start, the next row's start
//            ESC[0m, ESC[36;107m the terminal's colours before a stop, the
//                               run's after it (the sequences the screens
//                               set, console/screen_ops.h; none with NO_COLOR)
//   read     ESC[A ESC[B ESC[C ESC[D, ESCOA ESCOB ESCOC ESCOD
//                               Up, Down, Right, Left (with any parameters)
//            ESC[H ESC[F ESCOH ESCOF ESC[1~ ESC[7~ ESC[4~ ESC[8~
//                               Home, End
//            ESC[3~             Delete
//            any other ESC[ ... final, ESCO x, ESC x and a lone ESC: ignored
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>

#include <cstddef>
#include <string_view>

#include "platform/line_editor.h"
#include "platform/screen_record.h"
#include "platform/text_encoding.h"

namespace console {

inline constexpr std::string_view enter_alternate_screen = "\x1b[?1049h";
inline constexpr std::string_view leave_alternate_screen = "\x1b[?1049l";
inline constexpr std::string_view window_clear = "\x1b[H\x1b[2J";

class Terminal {
 public:
  enum class Event {
    input,      // the input can be read
    resized,    // the window changed its size: draw it again
    continued,  // back in the foreground after a stop: draw it again
    timed_out,  // a wait with a limit ran out
    ended,      // a signal asked the run to end
  };

  static constexpr std::size_t caught_count = 15;  // the signals the run catches

  Terminal(int in_fd, int out_fd, Encoding encoding);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Input and output are both a terminal: the alternate screen, the line
  // editor and the redraws.
  bool full_screen() const { return full_screen_; }
  // Input is a terminal: a pause takes a key press.
  bool takes_keys() const { return tty_fd_ >= 0; }

  // The sequence that takes the alternate screen at the start, empty when
  // not full screen.
  std::string_view take_screen();
  // The end of the run: the modes as found, and the sequence that gives
  // the shell's screen back (empty when there is none to give back).
  std::string_view give_screen_back();

  // The colours the run shows: `on` has just been printed, and `off`
  // gives the terminal its own colours back. Written around a stop.
  void colours(std::string_view on, std::string_view off);

  // The signal that asked the run to end, or 0.
  int pending_signal() const;

  // If Ctrl-Z (or a read or write from the background) asked the program
  // to stop: gives the terminal back, stops, and once continued in the
  // foreground takes it again and asks for a redraw.
  void stop_if_asked();

  // Waits until fd can be read or written, or a signal that ends the run
  // arrives, without the race of a signal that comes just before the wait;
  // a stop on the way is taken and the wait goes on.
  bool wait_readable(int fd);
  // Once a signal has asked the run to end, true only when fd takes output
  // at once.
  bool wait_writable(int fd);

  // Waits for a key, a resize, a return from a stop or the end, at most
  // timeout_ms (or without limit when it is negative).
  Event wait_event(int timeout_ms = -1);

  // The window's width in columns.
  std::size_t columns() const;
  // Its size, rows and columns.
  struct Size {
    std::size_t rows;
    std::size_t columns;
  };
  Size window_size() const;

  // Ctrl-C typed on an empty line: the run ends as if SIGINT had come.
  void interrupt();
  // How many times the window has changed its size: a size read before is
  // still good while this stays the same.
  std::size_t resizes() const;

  ScreenRecord& record() { return record_; }
  LineEditor& editor() { return editor_; }

  // While it lives, the terminal is in raw mode with signals on: each key
  // press comes at once and nothing is echoed.
  class RawMode {
   public:
    explicit RawMode(Terminal& t);
    ~RawMode();
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;

   private:
    Terminal& terminal_;
  };

  // The same for the line editor, but for Ctrl-C, which the terminal
  // hands to the editor as a key instead of raising SIGINT: with text
  // typed it clears the line.
  class EditMode {
   public:
    explicit EditMode(Terminal& t);
    ~EditMode();
    EditMode(const EditMode&) = delete;
    EditMode& operator=(const EditMode&) = delete;

   private:
    Terminal& terminal_;
  };

 private:
  enum class Mode { found, held, raw, editing };
  void set_mode(Mode mode);
  const termios& modes_of(Mode mode) const;
  void give_back_for_a_stop();
  void take_again();
  bool wait_ready(int fd, short events, int timeout_ms, bool stop_at_events);
  bool in_foreground() const;
  void write_now(std::string_view text) const;

  int tty_fd_ = -1;               // the input when it is a terminal, or -1
  int out_fd_;                    // where the screen goes
  bool full_screen_ = false;      // input and output are both a terminal
  termios found_{};               // the modes as the run found them
  termios held_{};                // between reads: as found, without echo when full screen
  termios raw_{};                 // while a pause reads
  termios editing_{};             // while the editor reads: raw, Ctrl-C a key
  Mode mode_ = Mode::found;       // the modes the terminal is in for the run
  bool in_alternate_ = false;     // the run's screen is shown
  bool given_back_ = false;       // a stop gave the terminal back, not taken again yet
  std::string_view colours_on_;   // sets the run's colours
  std::string_view colours_off_;  // gives the terminal its own colours back
  ScreenRecord record_;           // what the screen shows, for a redraw
  LineEditor editor_;             // the line being typed and the lines before
  mutable Size size_{24, 80};     // the window's size when last asked
  // Each caught signal's disposition as found, and whether it was replaced.
  std::array<struct sigaction, caught_count> found_actions_{};
  std::array<bool, caught_count> replaced_{};
};

}  // namespace console
