// Terminal modes, the signals that end a run, and the stop of Ctrl-Z.
//
// tty_init and tty_restore are mirror images: the first remembers the
// terminal's modes and the signals' dispositions and installs the handlers,
// the second puts the modes and the dispositions back as they were found.
// The handlers only record which signal came. The waits notice it: a signal
// that ends the process by default lets the run end the ordinary way, which
// resets the colours and restores the modes, and exits with 128 + its
// number; Ctrl-Z (or a read or write from the background) gives the
// terminal back, stops the program, and takes the terminal again when the
// program is continued in the foreground.
//
// Escape sequences: none of its own; the colours' sequences are the ones
// the screens set (tty_colours).
#pragma once

#include <termios.h>

#include <string_view>

namespace console {

// Remembers the modes of in_fd when it is a terminal and where the colours'
// sequences go (out_fd), and catches every signal that would end or stop
// the program, except one that the program was started ignoring.
void tty_init(int in_fd, int out_fd);

// The modes of the terminal and the signals' dispositions back as tty_init
// found them.
void tty_restore();

// The colours the run shows: `on` has just been printed, and `off` gives
// the terminal its own colours back. Printed directly around a stop.
void tty_colours(std::string_view on, std::string_view off);

// The signal that asked the run to end, or 0.
int pending_signal();

// If Ctrl-Z (or a read or write from the background) asked the program to
// stop: gives the terminal back, stops, and once continued in the
// foreground sets the colours and the key mode again.
void stop_if_asked();

// Waits until fd can be read or a signal that ends the run arrives, without
// the race of a signal that comes just before the wait; a stop on the way
// is taken and the wait goes on. True when fd is readable.
bool wait_readable(int fd);

// The same, waiting at most timeout_ms. True when fd is readable.
bool wait_readable_for(int fd, int timeout_ms);

// The same for writing. Once a signal has asked the run to end, true only
// when fd takes output at once.
bool wait_writable(int fd);

// While it lives, the terminal delivers each key press at once and does not
// echo it; the modes it found come back when it ends, and a stop on the way
// gives them back for the while.
class KeyMode {
 public:
  explicit KeyMode(int fd);
  ~KeyMode();
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;

 private:
  int fd_;               // the terminal
  termios saved_{};      // its modes before the key mode
  termios key_{};        // the key mode
  bool active_ = false;  // whether the key mode was set
};

}  // namespace console
