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
  for (int sig : stop_signals) sigaction(sig, &sa, nullptr);
}

void tty_restore() {
  if (tty_fd >= 0) tcsetattr(tty_fd, TCSANOW, &tty_original);
}

int pending_signal() { return caught_signal; }

bool wait_readable(int fd) {
  sigset_t stops, before;
  sigemptyset(&stops);
  for (int sig : stop_signals) sigaddset(&stops, sig);
  sigprocmask(SIG_BLOCK, &stops, &before);
  bool readable = false;
  while (caught_signal == 0) {
    pollfd p{fd, POLLIN, 0};
    // The stop signals are let through only while ppoll waits.
    int r = ppoll(&p, 1, nullptr, &before);
    if (r > 0) {
      readable = true;
      break;
    }
    if (r < 0 && errno != EINTR) {
      readable = true;  // let the read itself report the trouble
      break;
    }
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return readable;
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
