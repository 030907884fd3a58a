// The real program on a pseudo-terminal: the test holds the master side,
// types at it and reads what the terminal is sent. On Linux the master's
// termios are the terminal's own (the slave's), so the test reads the modes
// the program set from the master, even after the program has ended.
//
// Every wait is a bounded poll for an expected state (text on the screen,
// terminal modes, the program's end); nothing waits a fixed time. The bound
// is generous, for a sanitized build on a busy machine: a wait ends as soon
// as what it waits for is there, so only a failing test takes that long.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "encodings.h"
#include "run_program.h"

namespace pty_testing {

inline constexpr int wait_ms = 120000;

using testing_support::gbk_to_utf8;
using testing_support::u8s;

inline long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// The terminal modes of a fresh pseudo-terminal, changed in a few places a
// program would not set on its own, so that "as found" cannot be mistaken
// for "as a new terminal is".
inline termios distinctive_modes() {
  termios t{};
  int m = -1, s = -1;
  if (openpty(&m, &s, nullptr, nullptr, nullptr) == 0) {
    tcgetattr(s, &t);
    close(m);
    close(s);
  }
  t.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  t.c_lflag |= ECHOE | ECHOK;
  t.c_iflag |= IUTF8;
  t.c_cc[VERASE] = 0x08;
  t.c_cc[VMIN] = 3;  // only matters once the canonical mode is off
  t.c_cc[VTIME] = 7;
  return t;
}

inline ::testing::AssertionResult same_modes(const termios& found, const termios& now) {
  ::testing::AssertionResult r = ::testing::AssertionSuccess();
  bool same = true;
  auto differ = [&](const char* what, unsigned long a, unsigned long b) {
    if (a == b) return;
    if (same) r = ::testing::AssertionFailure();
    same = false;
    r << what << " was " << std::hex << a << " and is " << b << std::dec << "; ";
  };
  differ("c_iflag", found.c_iflag, now.c_iflag);
  differ("c_oflag", found.c_oflag, now.c_oflag);
  differ("c_cflag", found.c_cflag, now.c_cflag);
  differ("c_lflag", found.c_lflag, now.c_lflag);
  for (std::size_t k = 0; k < NCCS; ++k) {
    std::string name = "c_cc[" + std::to_string(k) + "]";
    differ(name.c_str(), found.c_cc[k], now.c_cc[k]);
  }
  return r;
}

inline bool key_mode(const termios& t) {
  return (t.c_lflag & ICANON) == 0 && (t.c_lflag & ECHO) == 0;
}

// The mode of a read at a full-screen terminal: each key at once, no echo,
// signals on.
inline bool raw_with_signals(const termios& t) { return key_mode(t) && (t.c_lflag & ISIG) != 0; }

// What the program was started with, and how to start it.
struct Start {
  std::string locale = "C";
  termios modes = distinctive_modes();
  std::function<void()> in_child;  // runs in the child just before exec
  std::vector<std::string> args;   // after the program's name
  // A command the program runs under (strace and its options), or none.
  std::vector<std::string> wrapper;
  // Run as a job in a process group of its own, in the terminal's
  // foreground, under a small parent that stays in the session as a shell
  // does: only then can the program stop itself (the kernel discards a
  // stop in a process group that no one in its session could continue).
  bool as_job = false;
};

// Every signal the program catches, back to its default for the child.
inline constexpr int caught_signals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM,  SIGUSR1,
                                         SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,  SIGXCPU,
                                         SIGTSTP, SIGTTIN, SIGTTOU,   SIGWINCH, SIGCONT};

class PtyProgram {
 public:
  explicit PtyProgram(Start start = Start{}) : found_(start.modes) {
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 120;
    int report[2] = {-1, -1};  // the job's pid, from its parent
    if (start.as_job && pipe(report) != 0) return;
    pid_ = forkpty(&master_, nullptr, &start.modes, &size);
    if (pid_ == 0) {
      // A clean slate of signals, whatever the test runner was given.
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      for (int sig : caught_signals) signal(sig, SIG_DFL);
      if (chdir(dir_.path().c_str()) != 0) _exit(126);
      setenv("LC_ALL", start.locale.c_str(), 1);
      setenv("TERM", "xterm", 1);
      unsetenv("NO_COLOR");
      if (start.in_child) start.in_child();
      if (start.as_job) run_as_job(report, start.args);
      exec_program(start.args, start.wrapper);
    }
    if (start.as_job) {
      close(report[1]);
      if (read(report[0], &job_, sizeof job_) != static_cast<ssize_t>(sizeof job_)) job_ = -1;
      close(report[0]);
    }
  }

  ~PtyProgram() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      int st = 0;
      while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {}
    }
    if (master_ >= 0) close(master_);
  }

  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  bool started() const { return pid_ > 0 && master_ >= 0 && job_ != -1; }
  pid_t pid() const { return pid_; }
  const termios& found() const { return found_; }
  const testing_support::ProgramDir& dir() const { return dir_; }

  // Everything the terminal was sent, raw.
  const std::string& raw() const { return out_; }

  // What the program wrote, with the terminal's CR LF for each line break
  // turned back into the line break the program wrote.
  std::string shown() const {
    std::string s;
    for (std::size_t k = 0; k < out_.size(); ++k) {
      if (out_[k] == '\r' && k + 1 < out_.size() && out_[k + 1] == '\n') continue;
      s += out_[k];
    }
    return s;
  }

  // Types bytes at the keyboard, in one write: one key press. What the
  // terminal is sent meanwhile is read, so a long text cannot hold up the
  // program's echo of it.
  void type(std::string_view bytes) {
    long deadline = now_ms() + wait_ms;
    int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    struct Blocking {
      int fd, flags;
      ~Blocking() { fcntl(fd, F_SETFL, flags); }
    } restore{master_, flags};
    while (!bytes.empty()) {
      pollfd p{master_, POLLOUT | POLLIN, 0};
      ASSERT_GT(poll(&p, 1, static_cast<int>(deadline - now_ms())), 0)
          << "the terminal took nothing";
      if (p.revents & POLLIN) read_some(0);
      if (!(p.revents & POLLOUT)) continue;
      ssize_t n = ::write(master_, bytes.data(), std::min<std::size_t>(bytes.size(), 1024));
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      ASSERT_GT(n, 0) << std::strerror(errno);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Gives the window a new size, as a terminal emulator does.
  void resize(unsigned short rows, unsigned short columns) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // Waits until the screen shows `text` for the count-th time.
  ::testing::AssertionResult wait_for(std::string_view text, int count = 1) {
    long deadline = now_ms() + wait_ms;
    for (;;) {
      if (occurrences(text) >= count) return ::testing::AssertionSuccess();
      long left = deadline - now_ms();
      if (left <= 0 || !read_some(static_cast<int>(left)))
        return ::testing::AssertionFailure()
            << "the screen never showed it " << count << " time(s): " << printable(text)
            << "\n--- the screen got ---\n"
            << printable(shown());
    }
  }

  int occurrences(std::string_view text) const {
    std::string s = shown();
    int n = 0;
    for (std::size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
  }

  termios modes() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }

  // Waits until the terminal's modes satisfy `wanted`.
  ::testing::AssertionResult wait_for_modes(const std::function<bool(const termios&)>& wanted,
                                            const char* what) {
    long deadline = now_ms() + wait_ms;
    while (!wanted(modes())) {
      if (now_ms() > deadline)
        return ::testing::AssertionFailure() << "the terminal never was " << what;
      read_some(10);  // keeps the program's output flowing meanwhile
    }
    return ::testing::AssertionSuccess();
  }

  // Waits until the program reads the keys itself: the terminal neither
  // canonical nor echoing. Between reads the terminal is canonical, and its
  // own line discipline would take what is typed: it keeps no more than
  // 4095 bytes of a line and acts on the erase and kill keys itself. A test
  // that means to type at a read waits for this first.
  ::testing::AssertionResult wait_until_reading() {
    return wait_for_modes(key_mode, "reading keys itself (not canonical, no echo)");
  }

  // Waits for the program to end, reading all it writes; its wait status.
  std::optional<int> wait_exit() {
    long deadline = now_ms() + wait_ms;
    while (!status_) {
      int st = 0;
      pid_t r = waitpid(pid_, &st, WNOHANG);
      if (r == pid_) {
        status_ = st;
        break;
      }
      if (now_ms() > deadline) return std::nullopt;
      read_some(10);
    }
    // The last bytes may still be on their way through the terminal.
    while (read_some(200)) {}
    return status_;
  }

  // For a job: waits until it has stopped itself.
  ::testing::AssertionResult wait_until_stopped() {
    long deadline = now_ms() + wait_ms;
    while (job_state() != 'T') {
      if (now_ms() > deadline)
        return ::testing::AssertionFailure() << "the program never stopped; state " << job_state();
      read_some(10);
    }
    return ::testing::AssertionSuccess();
  }

  // For a job: continues it in the foreground, as the shell's fg does.
  void continue_job() { kill(job_, SIGCONT); }

  void hang_up() {
    close(master_);
    master_ = -1;
  }

  static std::string printable(std::string_view bytes) {
    std::string s;
    for (char ch : bytes) {
      if (ch == '\x1b')
        s += "\\e";
      else if (ch == '\r')
        s += "\\r";
      else
        s += ch;
    }
    return s;
  }

 private:
  // Reads what has arrived within timeout_ms; false when nothing did.
  bool read_some(int timeout_ms) {
    if (master_ < 0) return false;
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buffer[4096];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO: the program's side is closed
    out_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  [[noreturn]] static void exec_program(const std::vector<std::string>& args,
                                        std::vector<std::string> wrapper = {}) {
    std::string program = testing_support::program_path();
    std::vector<char*> argv;
    for (std::string& w : wrapper) argv.push_back(w.data());
    argv.push_back(program.data());
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (wrapper.empty())
      execv(program.c_str(), argv.data());
    else
      execvp(argv.front(), argv.data());
    _exit(127);
  }

  // In the child that holds the terminal: starts the program as a job in
  // the terminal's foreground, tells its pid, and ends as the job ends.
  [[noreturn]] static void run_as_job(const int report[2], const std::vector<std::string>& args) {
    int go[2];
    if (pipe(go) != 0) _exit(126);
    pid_t job = fork();
    if (job == 0) {
      close(report[0]);
      close(report[1]);
      close(go[1]);
      char byte;
      if (read(go[0], &byte, 1) != 1) _exit(126);  // the terminal is the job's now
      close(go[0]);
      exec_program(args);
    }
    close(go[0]);
    setpgid(job, job);
    signal(SIGTTOU, SIG_IGN);  // this parent is in the background from here
    tcsetpgrp(STDIN_FILENO, job);
    if (write(go[1], "g", 1) != 1) _exit(126);
    close(go[1]);
    if (write(report[1], &job, sizeof job) != static_cast<ssize_t>(sizeof job)) _exit(126);
    for (;;) {
      int st = 0;
      if (waitpid(job, &st, WUNTRACED) < 0 && errno != EINTR) _exit(126);
      if (WIFEXITED(st)) _exit(WEXITSTATUS(st));
      if (WIFSIGNALED(st)) _exit(128 + WTERMSIG(st));
    }
  }

  // The job's state from /proc: 'T' when stopped.
  char job_state() const {
    std::string path = "/proc/" + std::to_string(job_) + "/stat";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return '?';
    char line[512] = {};
    std::size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    std::string_view s(line, n);
    std::size_t close_paren = s.rfind(')');
    return close_paren == std::string_view::npos || close_paren + 2 >= s.size()
        ? '?'
        : s[close_paren + 2];
  }

  testing_support::ProgramDir dir_;
  termios found_;
  pid_t job_ = 0;  // the program's pid when it runs as a job, else 0
  int master_ = -1;
  pid_t pid_ = -1;
  std::string out_;
  std::optional<int> status_;
};

}  // namespace pty_testing
