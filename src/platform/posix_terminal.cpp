#include "platform/posix_terminal.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace console {

namespace {

// Signals whose default action ends the process: each ends the run the
// ordinary way instead.
constexpr std::array end_signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1,
                                    SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
// Signals whose default action stops the process: Ctrl-Z, and a read or a
// write of the terminal from the background.
constexpr std::array stop_signals = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr std::size_t handled_count = end_signals.size() + stop_signals.size();

volatile std::sig_atomic_t caught_signal = 0;  // set by the handler only
volatile std::sig_atomic_t stop_signal = 0;    // set by the handler only

int tty_fd = -1;                     // the terminal whose modes were saved, or -1
termios tty_original{};              // its modes as tty_init found them
const termios* key_modes = nullptr;  // the key mode while a pause holds it
int colour_fd = -1;                  // where the colours' sequences go
std::string_view colours_on;         // sets the run's colours
std::string_view colours_off;        // gives the terminal its own colours back

// The dispositions tty_init found, to be put back by tty_restore.
std::array<struct sigaction, handled_count> found{};
std::array<bool, handled_count> replaced{};

void record_end(int sig) {
  if (caught_signal == 0) caught_signal = sig;
}

void record_stop(int sig) { stop_signal = sig; }

// Every signal this file handles, for masks.
sigset_t handled_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : end_signals) sigaddset(&set, sig);
  for (int sig : stop_signals) sigaddset(&set, sig);
  return set;
}

// Writes text to the colours' descriptor if it takes it at once: a stop
// must not wait for a terminal whose output is held (Ctrl-S).
void write_now(std::string_view text) {
  if (colour_fd < 0) return;
  while (!text.empty()) {
    pollfd p{colour_fd, POLLOUT, 0};
    if (poll(&p, 1, 0) <= 0) return;
    ssize_t n = ::write(colour_fd, text.data(), text.size());
    if (n > 0)
      text.remove_prefix(static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR)
      continue;
    else
      return;
  }
}

bool in_foreground() { return tty_fd < 0 || tcgetpgrp(tty_fd) == getpgrp(); }

// Sets modes, taking a stop that the attempt itself may cause (a change
// from the background asks for one) and trying again after it.
void set_modes(int fd, const termios& modes) {
  while (tcsetattr(fd, TCSANOW, &modes) != 0 && errno == EINTR && caught_signal == 0)
    stop_if_asked();
}

// With a timeout, waits at most that long.
bool wait_ready(int fd, short events, const timespec* timeout = nullptr) {
  sigset_t handled = handled_set(), before;
  sigprocmask(SIG_BLOCK, &handled, &before);
  bool ready = false;
  while (caught_signal == 0) {
    if (stop_signal != 0) {
      stop_if_asked();
      continue;
    }
    pollfd p{fd, events, 0};
    // The signals are let through only while ppoll waits.
    int r = ppoll(&p, 1, timeout, &before);
    if (r > 0) {
      ready = true;
      break;
    }
    if (r == 0) break;  // timed out
    if (r < 0 && errno != EINTR) {
      ready = true;  // let the read or write itself report the trouble
      break;
    }
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return ready;
}

}  // namespace

void tty_init(int in_fd, int out_fd) {
  if (isatty(in_fd) && tcgetattr(in_fd, &tty_original) == 0) tty_fd = in_fd;
  colour_fd = out_fd;
  std::size_t k = 0;
  for (int sig : end_signals) {
    struct sigaction sa {};
    sa.sa_handler = record_end;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocked read must return and look
    // A signal ignored at start (nohup, a background job without job
    // control) was meant to be ignored: leave it so.
    replaced[k] = sigaction(sig, nullptr, &found[k]) == 0 && found[k].sa_handler != SIG_IGN &&
        sigaction(sig, &sa, nullptr) == 0;
    ++k;
  }
  for (int sig : stop_signals) {
    struct sigaction sa {};
    sa.sa_handler = record_stop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    replaced[k] = sigaction(sig, nullptr, &found[k]) == 0 && found[k].sa_handler != SIG_IGN &&
        sigaction(sig, &sa, nullptr) == 0;
    ++k;
  }
}

void tty_restore() {
  if (tty_fd >= 0) tcsetattr(tty_fd, TCSANOW, &tty_original);
  std::size_t k = 0;
  for (int sig : end_signals) {
    if (replaced[k]) sigaction(sig, &found[k], nullptr);
    replaced[k++] = false;
  }
  for (int sig : stop_signals) {
    if (replaced[k]) sigaction(sig, &found[k], nullptr);
    replaced[k++] = false;
  }
  tty_fd = -1;
  colour_fd = -1;
  colours_on = colours_off = {};
}

void tty_colours(std::string_view on, std::string_view off) {
  colours_on = on;
  colours_off = off;
}

int pending_signal() { return caught_signal; }

void stop_if_asked() {
  int sig = stop_signal;
  if (sig == 0) return;
  stop_signal = 0;
  // While the terminal is given back and taken again, no job-control
  // signal may interrupt: a change from the background would ask for
  // another stop.
  sigset_t handled = handled_set(), before;
  sigprocmask(SIG_BLOCK, &handled, &before);
  if (tty_fd >= 0) tcsetattr(tty_fd, TCSANOW, &tty_original);
  write_now(colours_off);

  // Stopped by the signal's own default action, as if it had never been
  // caught; where the kernel discards it (an orphaned process group, which
  // nobody could continue) the program simply goes on.
  struct sigaction default_action {
  }, mine{};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(sig, &default_action, &mine);
  kill(getpid(), sig);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, sig);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);  // the stop happens here
  sigprocmask(SIG_BLOCK, &just, nullptr);
  sigaction(sig, &mine, nullptr);

  // Continued: in the foreground the terminal is the program's again.
  if (in_foreground()) {
    write_now(colours_on);
    if (tty_fd >= 0 && key_modes) tcsetattr(tty_fd, TCSANOW, key_modes);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool wait_readable(int fd) { return wait_ready(fd, POLLIN); }

bool wait_readable_for(int fd, int timeout_ms) {
  timespec timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  return wait_ready(fd, POLLIN, &timeout);
}

bool wait_writable(int fd) {
  if (wait_ready(fd, POLLOUT)) return true;
  // The run is ending. Output the terminal takes at once still goes out
  // (the colours' reset above all), but a terminal that takes none, its
  // output stopped with Ctrl-S say, must not keep the run from ending.
  pollfd p{fd, POLLOUT, 0};
  return poll(&p, 1, 0) > 0;
}

KeyMode::KeyMode(int fd) : fd_(fd) {
  if (tcgetattr(fd_, &saved_) != 0) return;
  key_ = saved_;
  key_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  key_.c_cc[VMIN] = 1;
  key_.c_cc[VTIME] = 0;
  active_ = true;
  if (fd_ == tty_fd) key_modes = &key_;
  set_modes(fd_, key_);
}

KeyMode::~KeyMode() {
  if (!active_) return;
  if (key_modes == &key_) key_modes = nullptr;
  set_modes(fd_, saved_);
}

}  // namespace console
