#include "run_program.h"

#include "files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

std::string program_path() { return COURSE_SELECT_BINARY; }

ProgramDir::ProgramDir() {
  std::string templ = (fs::temp_directory_path() / "course-select-e2e-XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = templ;
}

ProgramDir::~ProgramDir() {
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string ProgramDir::file(const std::string& name) const {
  return read_bytes((fs::path(dir_) / name).string());
}

void ProgramDir::write_file(const std::string& name, std::string_view bytes) const {
  write_bytes((fs::path(dir_) / name).string(), bytes);
}

ProgramRun ProgramDir::run(std::string_view input, const std::string& locale,
                           bool discard_output) const {
  RunOptions options;
  options.locale = locale;
  options.discard_output = discard_output;
  return run(input, options);
}

namespace {

// Microseconds on the monotonic clock.
long long now_us() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// Reads what the program writes until it has exited, or until the
// deadline, when it is killed. The end of the run is seen through a pidfd,
// since with its output closed or discarded the pipe tells nothing.
void follow(pid_t pid, int out_fd, const std::optional<long>& kill_after_us, std::string& out) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) throw std::runtime_error("pidfd_open failed");
  long long deadline = now_us() + kill_after_us.value_or(0);
  bool killed = false;
  bool exited = false;
  char buffer[65536];
  while (out_fd >= 0 || !exited) {
    pollfd fds[2] = {{pidfd, POLLIN, 0}, {out_fd, POLLIN, 0}};
    timespec wait{};
    timespec* timeout = nullptr;
    if (kill_after_us && !killed) {
      long long left = std::max(deadline - now_us(), 0LL);
      wait = {static_cast<time_t>(left / 1000000), static_cast<long>(left % 1000000) * 1000};
      timeout = &wait;
    }
    int ready = ppoll(fds, out_fd >= 0 ? 2 : 1, timeout, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) throw std::runtime_error("ppoll failed");
    if (ready == 0) {
      kill(pid, SIGKILL);
      killed = true;
      continue;
    }
    if (fds[0].revents) exited = true;
    if (out_fd >= 0 && fds[1].revents) {
      ssize_t n = read(out_fd, buffer, sizeof buffer);
      if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
      else if (n == 0 || errno != EINTR) out_fd = -1;
    }
  }
  close(pidfd);
}

}  // namespace

ProgramRun ProgramDir::run(std::string_view input, const RunOptions& options) const {
  // The input goes through a file, so a long script never blocks the test.
  std::string input_path = dir_ + "/.stdin";
  write_bytes(input_path, input);
  return run_file(input_path, options);
}

ProgramRun ProgramDir::run_file(const std::string& input_path, const RunOptions& options) const {
  int out_pipe[2];
  if (pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");

  pid_t pid = fork();
  if (pid == 0) {
    int in_fd = open(input_path.c_str(), O_RDONLY);
    // The script that run() wrote is no file of the session.
    if (input_path == dir_ + "/.stdin") unlink(input_path.c_str());
    dup2(in_fd, STDIN_FILENO);
    close(in_fd);
    if (options.discard_output) {
      int null_fd = open("/dev/null", O_WRONLY);
      dup2(null_fd, STDOUT_FILENO);
      close(null_fd);
    } else {
      dup2(out_pipe[1], STDOUT_FILENO);
    }
    close(out_pipe[0]);
    close(out_pipe[1]);
    if (options.close_output) close(STDOUT_FILENO);
    if (chdir(dir_.c_str()) != 0) _exit(126);
    setenv("LC_ALL", options.locale.c_str(), 1);
    if (options.in_child) options.in_child();
    execl(program_path().c_str(), program_path().c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out_pipe[1]);
  ProgramRun result;
  follow(pid, out_pipe[0], options.kill_after_us, result.out);
  close(out_pipe[0]);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.max_rss_kib = usage.ru_maxrss;
  return result;
}

}  // namespace testing_support
