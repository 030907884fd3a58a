/*
 * Holds a conversation with a running program over two pipes. The constructor forks and keeps one
 * end of each pipe; waiting for a screen appends output to seen_, and an answer goes in by the
 * other pipe. Asking for the exit status closes the input, so no answer can follow it.
 */
#include "pipe_partner.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "scripted_session.h"

namespace testing_support {

namespace {

long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

}  // namespace

PipePartner::PipePartner(const ProgramDir& dir, std::vector<std::string> args,
                         const std::string& locale) {
  // If a pipe cannot be made, pid_ and both descriptors keep -1, and the destructor then has
  // nothing to close or kill.
  int to_child[2], from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
  std::string program = program_path();
  std::vector<char*> argv{program.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(to_child[0], STDIN_FILENO);
    dup2(from_child[1], STDOUT_FILENO);
    // The child must not keep the writing end of its own input, or it would never see that input
    // end.
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) close(fd);
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    setenv("LC_ALL", locale.c_str(), 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  in_ = to_child[1];
  out_ = from_child[0];
}

PipePartner::~PipePartner() {
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

::testing::AssertionResult PipePartner::wait_for_screen(std::string_view tail) {
  // One deadline covers the whole wait, so output that trickles in does not extend it.
  long deadline = now_ms() + 10000;
  while (!std::string_view(seen_).ends_with(tail)) {
    long left = deadline - now_ms();
    pollfd p{out_, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
      return ::testing::AssertionFailure()
          << "the screen never ended with " << readable(tail) << "; seen:\n"
          << readable(seen_);
    char buffer[65536];
    ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0)
      return ::testing::AssertionFailure() << "the output ended; seen:\n" << readable(seen_);
    seen_.append(buffer, static_cast<std::size_t>(n));
  }
  return ::testing::AssertionSuccess();
}

void PipePartner::answer(std::string_view line) {
  ASSERT_EQ(write(in_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
}

int PipePartner::exit_status() {
  if (in_ >= 0) close(in_);
  in_ = -1;
  long deadline = now_ms() + 10000;
  // Output is read while waiting, because a program blocked on a full pipe would never exit. The
  // poll lasts at most 10 ms, after which waitpid is tried again.
  while (now_ms() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Once waited for, the pid may be reused by the system, so the destructor must not signal
      // it.
      pid_ = -1;
      drain();
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) {
      char buffer[65536];
      ssize_t n = read(out_, buffer, sizeof buffer);
      if (n > 0) seen_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // Out of time: pid_ is still set, so the destructor kills the program.
  return -1;
}

void PipePartner::drain() {
  char buffer[65536];
  for (ssize_t n; (n = read(out_, buffer, sizeof buffer)) != 0;) {
    if (n > 0)
      seen_.append(buffer, static_cast<std::size_t>(n));
    else if (errno != EINTR)
      break;
  }
}

}  // namespace testing_support
