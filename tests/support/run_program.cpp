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
  // The input goes through a file, so a long script never blocks the test.
  std::string input_path = dir_ + "/.stdin";
  write_bytes(input_path, input);
  return run_file(input_path, locale, discard_output);
}

ProgramRun ProgramDir::run_file(const std::string& input_path, const std::string& locale,
                                bool discard_output) const {
  int out_pipe[2];
  if (pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");

  pid_t pid = fork();
  if (pid == 0) {
    int in_fd = open(input_path.c_str(), O_RDONLY);
    // The script that run() wrote is no file of the session.
    if (input_path == dir_ + "/.stdin") unlink(input_path.c_str());
    dup2(in_fd, STDIN_FILENO);
    if (discard_output) {
      int null_fd = open("/dev/null", O_WRONLY);
      dup2(null_fd, STDOUT_FILENO);
    } else {
      dup2(out_pipe[1], STDOUT_FILENO);
    }
    close(out_pipe[0]);
    close(out_pipe[1]);
    if (chdir(dir_.c_str()) != 0) _exit(126);
    setenv("LC_ALL", locale.c_str(), 1);
    execl(program_path().c_str(), program_path().c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out_pipe[1]);
  ProgramRun result;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
    if (n > 0) result.out.append(buffer, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR) continue;
    else break;
  }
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
