// Terminal modes and the signals that end a run.
//
// tty_init and tty_restore are mirror images: the first remembers the
// terminal's modes and installs the signal handlers, the second puts the
// modes back as they were found. The handlers only record which signal came;
// the reads notice it and let the run end the ordinary way, which restores
// everything.
#pragma once

#include <termios.h>

namespace console {

// Remembers the modes of fd when it is a terminal, and catches SIGINT,
// SIGTERM and SIGHUP, except one that the program was started ignoring.
void tty_init(int fd);

// The modes of the terminal back as tty_init found them.
void tty_restore();

// The signal that asked the run to stop, or 0.
int pending_signal();

// Waits until fd can be read or a caught signal arrives, without the race
// of a signal that comes just before the wait. True when fd is readable.
bool wait_readable(int fd);

// The same, waiting at most timeout_ms. True when fd is readable.
bool wait_readable_for(int fd, int timeout_ms);

// The same for writing. Once a stop signal has come, true only when fd
// takes output at once.
bool wait_writable(int fd);

// While it lives, the terminal delivers each key press at once and does not
// echo it; the modes it found come back when it ends.
class KeyMode {
 public:
  explicit KeyMode(int fd);
  ~KeyMode();
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;

 private:
  int fd_;              // the terminal
  termios saved_{};     // its modes before the key mode
  bool active_ = false; // whether the key mode was set
};

}  // namespace console
