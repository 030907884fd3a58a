#include "console/terminal.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace console {

namespace {

volatile std::sig_atomic_t caught_signal = 0;  // set by the handler only

int tty_fd = -1;          // the terminal whose modes were saved, or -1
termios tty_original{};   // its modes as tty_init found them

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

void record_signal(int sig) { caught_signal = sig; }

}  // namespace

void tty_init(int fd) {
  if (isatty(fd) && tcgetattr(fd, &tty_original) == 0) tty_fd = fd;
  struct sigaction sa {};
  sa.sa_handler = record_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read must return and look
  for (int sig : stop_signals) {
    // A signal ignored at start (nohup, a background job without job
    // control) was meant to be ignored: leave it so.
    struct sigaction before {};
    if (sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

void tty_restore() {
  if (tty_fd >= 0) tcsetattr(tty_fd, TCSANOW, &tty_original);
}

int pending_signal() { return caught_signal; }

namespace {

// Waits until fd is ready for `events` or a caught signal arrives, without
// the race of a signal that comes just before the wait. True when ready.
// With a timeout, waits at most that long.
bool wait_ready(int fd, short events, const timespec* timeout = nullptr) {
  sigset_t stops, before;
  sigemptyset(&stops);
  for (int sig : stop_signals) sigaddset(&stops, sig);
  sigprocmask(SIG_BLOCK, &stops, &before);
  bool ready = false;
  while (caught_signal == 0) {
    pollfd p{fd, events, 0};
    // The stop signals are let through only while ppoll waits.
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

bool wait_readable(int fd) { return wait_ready(fd, POLLIN); }

bool wait_readable_for(int fd, int timeout_ms) {
  timespec timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  return wait_ready(fd, POLLIN, &timeout);
}

bool wait_writable(int fd) {
  if (wait_ready(fd, POLLOUT)) return true;
  // A stop signal came. Output the terminal takes at once still goes out
  // (the colours' reset above all), but a terminal that takes none, its
  // output stopped with Ctrl-S say, must not keep the run from ending.
  pollfd p{fd, POLLOUT, 0};
  return poll(&p, 1, 0) > 0;
}

KeyMode::KeyMode(int fd) : fd_(fd) {
  if (tcgetattr(fd_, &saved_) != 0) return;
  termios key = saved_;
  key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  key.c_cc[VMIN] = 1;
  key.c_cc[VTIME] = 0;
  active_ = tcsetattr(fd_, TCSANOW, &key) == 0;
}

KeyMode::~KeyMode() {
  if (active_) tcsetattr(fd_, TCSANOW, &saved_);
}

}  // namespace console
