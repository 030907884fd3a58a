#include "platform/posix_terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

#include "platform/line_reader.h"
#include "platform/terminal_kind.h"

namespace console {

namespace {

volatile std::sig_atomic_t caught_signal = 0;  // set by the handlers only
volatile std::sig_atomic_t stop_signal = 0;    // set by the handlers only
volatile std::sig_atomic_t resized = 0;        // set by the handlers only
volatile std::sig_atomic_t resize_count = 0;   // counted by the handlers only
volatile std::sig_atomic_t continued = 0;      // set by the handlers, and after a stop
volatile std::sig_atomic_t size_stale = 1;     // set by a resize: the size is to be asked

void record_end(int sig) {
  if (caught_signal == 0) caught_signal = sig;
}
void record_stop(int sig) { stop_signal = sig; }
void record_resize(int) {
  resized = 1;
  size_stale = 1;
  resize_count = resize_count + 1;
}
void record_continue(int) { continued = 1; }

// The signals the run catches, and what each one asks for.
struct Caught {
  int sig;
  void (*handler)(int);
};
const Caught caught_signals[] = {
    // Those that end the process by default: each ends the run the
    // ordinary way instead.
    {SIGHUP, record_end},
    {SIGINT, record_end},
    {SIGQUIT, record_end},
    {SIGTERM, record_end},
    {SIGUSR1, record_end},
    {SIGUSR2, record_end},
    {SIGALRM, record_end},
    {SIGVTALRM, record_end},
    {SIGPROF, record_end},
    {SIGXCPU, record_end},
    // Those that stop it: Ctrl-Z, a read or a write of the terminal from
    // the background.
    {SIGTSTP, record_stop},
    {SIGTTIN, record_stop},
    {SIGTTOU, record_stop},
    // A new window size, and a continue after a stop: the screen is drawn
    // again.
    {SIGWINCH, record_resize},
    {SIGCONT, record_continue},
};
static_assert(std::size(caught_signals) == Terminal::caught_count);

sigset_t caught_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const Caught& c : caught_signals) sigaddset(&set, c.sig);
  return set;
}

// Blocks the caught signals while it lives.
class Held {
 public:
  Held() {
    sigset_t all = caught_set();
    sigprocmask(SIG_BLOCK, &all, &before);
  }
  ~Held() { sigprocmask(SIG_SETMASK, &before, nullptr); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  sigset_t before;
};

}  // namespace

Terminal::Terminal(int in_fd, int out_fd, Encoding encoding)
    : out_fd_(out_fd), editor_(encoding, max_line_bytes) {
  if (isatty(in_fd) && tcgetattr(in_fd, &found_) == 0) {
    tty_fd_ = in_fd;
    full_screen_ = isatty(out_fd) != 0 && term_moves_cursor();
    held_ = found_;
    if (full_screen_) {
      // Typed ahead, Ctrl-D stays a key for the editor, not the line
      // discipline's end of file (which the raw mode would give as a NUL).
      held_.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      held_.c_cc[VEOF] = _POSIX_VDISABLE;
    }
    raw_ = found_;
    raw_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw_.c_lflag |= ISIG;
    raw_.c_cc[VMIN] = 1;
    raw_.c_cc[VTIME] = 0;
    editing_ = raw_;
    editing_.c_cc[VINTR] = _POSIX_VDISABLE;
  }
  for (std::size_t k = 0; k < caught_count; ++k) {
    struct sigaction sa {};
    sa.sa_handler = caught_signals[k].handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocked read must return and look
    // A signal ignored at start (nohup, a background job without job
    // control) was meant to be ignored: it stays so.
    replaced_[k] = sigaction(caught_signals[k].sig, nullptr, &found_actions_[k]) == 0 &&
        found_actions_[k].sa_handler != SIG_IGN &&
        sigaction(caught_signals[k].sig, &sa, nullptr) == 0;
  }
  if (full_screen_) set_mode(Mode::held);
}

Terminal::~Terminal() {
  if (tty_fd_ >= 0) tcsetattr(tty_fd_, TCSANOW, &found_);
  for (std::size_t k = caught_count; k-- > 0;) {
    if (replaced_[k]) sigaction(caught_signals[k].sig, &found_actions_[k], nullptr);
  }
}

std::string_view Terminal::take_screen() {
  if (!full_screen_ || in_alternate_) return {};
  in_alternate_ = true;
  return enter_alternate_screen;
}

std::string_view Terminal::give_screen_back() {
  if (tty_fd_ >= 0 && mode_ != Mode::found) set_mode(Mode::found);
  colours_on_ = colours_off_ = {};
  if (!in_alternate_) return {};
  in_alternate_ = false;
  return leave_alternate_screen;
}

void Terminal::colours(std::string_view on, std::string_view off) {
  colours_on_ = on;
  colours_off_ = off;
}

int Terminal::pending_signal() const { return caught_signal; }

const termios& Terminal::modes_of(Mode mode) const {
  switch (mode) {
    case Mode::held: return held_;
    case Mode::raw: return raw_;
    case Mode::editing: return editing_;
    case Mode::found: break;
  }
  return found_;
}

// Sets the modes, taking a stop that the attempt itself may cause (a
// change from the background asks for one) and trying again after it.
void Terminal::set_mode(Mode mode) {
  mode_ = mode;
  if (tty_fd_ < 0) return;
  while (tcsetattr(tty_fd_, TCSANOW, &modes_of(mode)) != 0 && errno == EINTR && caught_signal == 0)
    stop_if_asked();
}

bool Terminal::in_foreground() const { return tty_fd_ < 0 || tcgetpgrp(tty_fd_) == getpgrp(); }

// Writes text if the terminal takes it at once: a stop must not wait for a
// terminal whose output is held (Ctrl-S).
void Terminal::write_now(std::string_view text) const {
  while (!text.empty()) {
    pollfd p{out_fd_, POLLOUT, 0};
    if (poll(&p, 1, 0) <= 0) return;
    ssize_t n = ::write(out_fd_, text.data(), text.size());
    if (n > 0)
      text.remove_prefix(static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR)
      continue;
    else
      return;
  }
}

void Terminal::give_back_for_a_stop() {
  if (given_back_) return;  // stopped again before it was taken back
  if (tty_fd_ >= 0) tcsetattr(tty_fd_, TCSANOW, &found_);
  write_now(colours_off_);
  if (in_alternate_) write_now(leave_alternate_screen);
  given_back_ = true;
}

// Back in the foreground: the screen, the colours and the modes are the
// run's again. Whatever stopped the program, the screen is drawn again.
void Terminal::take_again() {
  if (given_back_) {
    if (in_alternate_) write_now(enter_alternate_screen);
    write_now(colours_on_);
    given_back_ = false;
  }
  if (tty_fd_ >= 0) tcsetattr(tty_fd_, TCSANOW, &modes_of(mode_));
  continued = full_screen_ ? 1 : 0;
  size_stale = 1;  // the window may have changed while the program was stopped
}

void Terminal::stop_if_asked() {
  int sig = stop_signal;
  if (sig == 0) return;
  stop_signal = 0;
  // While the terminal is given back and taken again, no job-control
  // signal may interrupt: a change from the background would ask for
  // another stop.
  Held held;
  give_back_for_a_stop();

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

  // Continued: in the foreground the terminal is the program's again;
  // after `bg` it is taken when the program next needs it.
  if (in_foreground()) take_again();
}

bool Terminal::wait_ready(int fd, short events, int timeout_ms, bool stop_at_events) {
  Held held;
  bool ready = false;
  timespec timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  while (caught_signal == 0) {
    if (stop_signal != 0) {
      stop_if_asked();
      continue;
    }
    if (stop_at_events && (resized != 0 || continued != 0)) break;
    pollfd p{fd, events, 0};
    // The signals are let through only while ppoll waits.
    int r = ppoll(&p, 1, timeout_ms < 0 ? nullptr : &timeout, &held.before);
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
  return ready;
}

bool Terminal::wait_readable(int fd) { return wait_ready(fd, POLLIN, -1, false); }

bool Terminal::wait_writable(int fd) {
  // Output the terminal takes at once needs no wait, and so no change of
  // the signal mask either.
  if (caught_signal == 0 && stop_signal == 0) {
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, 0) > 0) return true;
  }
  if (wait_ready(fd, POLLOUT, -1, false)) return true;
  // The run is ending. Output the terminal takes at once still goes out
  // (the colours' reset above all), but a terminal that takes none, its
  // output stopped with Ctrl-S say, must not keep the run from ending.
  pollfd p{fd, POLLOUT, 0};
  return poll(&p, 1, 0) > 0;
}

Terminal::Event Terminal::wait_event(int timeout_ms) {
  for (;;) {
    // In the background a read of the terminal would stop the program
    // anyway: it stops at once, and draws once it is in the foreground.
    if (!in_foreground() && caught_signal == 0) {
      stop_signal = SIGTTIN;
      stop_if_asked();
    }
    bool ready = wait_ready(tty_fd_, POLLIN, timeout_ms, true);
    if (caught_signal != 0) return Event::ended;
    if (continued != 0) {
      continued = 0;
      resized = 0;
      // After `bg` the screen is the shell's: nothing is drawn until the
      // program is in the foreground again.
      if (!in_foreground()) continue;
      // A stop the program did not take itself (SIGSTOP) left the modes to
      // whoever held the terminal meanwhile.
      take_again();
      continued = 0;
      return Event::continued;
    }
    if (resized != 0) {
      resized = 0;
      return Event::resized;
    }
    return ready ? Event::input : Event::timed_out;
  }
}

std::size_t Terminal::resizes() const { return static_cast<std::size_t>(resize_count); }

std::size_t Terminal::columns() const { return window_size().columns; }

// Asked of the terminal again only after a resize or a stop: a line typed
// ahead is drawn without asking.
Terminal::Size Terminal::window_size() const {
  if (size_stale == 0) return size_;
  size_stale = 0;
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) != 0) size = {};
  size_ = {size.ws_row > 0 ? size.ws_row : std::size_t{24},
           size.ws_col > 0 ? size.ws_col : std::size_t{80}};
  return size_;
}

void Terminal::interrupt() {
  if (caught_signal == 0) caught_signal = SIGINT;
}

Terminal::RawMode::RawMode(Terminal& t) : terminal_(t) { terminal_.set_mode(Mode::raw); }

Terminal::RawMode::~RawMode() { terminal_.set_mode(Mode::held); }

Terminal::EditMode::EditMode(Terminal& t) : terminal_(t) { terminal_.set_mode(Mode::editing); }

Terminal::EditMode::~EditMode() { terminal_.set_mode(Mode::held); }

}  // namespace console
