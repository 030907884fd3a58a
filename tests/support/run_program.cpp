#include "run_program.h"

#include "files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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
  return run(Invocation{.input = std::string(input),
                        .locale = locale,
                        .stdout_to = discard_output ? "/dev/null" : ""});
}

namespace {

// Reads both pipes to their ends, whichever has something, so that a
// program filling one of them never waits for the test.
void read_both(int out_fd, int err_fd, ProgramRun& result) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* into[2] = {&result.out, &result.err};
  int open_count = 2;
  char buffer[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[k]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open_count;
      }
    }
  }
}

}  // namespace

ProgramRun ProgramDir::run(const Invocation& how) const {
  // The input goes through a file, so a long script never blocks the test.
  std::string input_path = dir_ + "/.stdin";
  write_bytes(input_path, how.input);
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> argv;
  std::string program = program_path();
  argv.push_back(program.data());
  std::vector<std::string> args = how.args;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    int in_fd = open(input_path.c_str(), O_RDONLY);
    unlink(input_path.c_str());
    dup2(in_fd, STDIN_FILENO);
    if (!how.stdout_to.empty()) {
      int to_fd = open(how.stdout_to.c_str(), O_WRONLY);
      dup2(to_fd, STDOUT_FILENO);
    } else {
      dup2(out_pipe[1], STDOUT_FILENO);
    }
    dup2(err_pipe[1], STDERR_FILENO);
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    if (chdir(dir_.c_str()) != 0) _exit(126);
    setenv("LC_ALL", how.locale.c_str(), 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProgramRun result;
  read_both(out_pipe[0], err_pipe[0], result);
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
