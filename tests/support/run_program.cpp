/*
 * Starts a program in a temporary directory and collects what it leaves behind. The short
 * overloads fill in an Invocation and pass it to the one run that does the work: it prepares the
 * input file, pipes and argument list, forks, sets up the child and execs. The parent then follows
 * both pipes until they end and the child has exited, and only afterwards reaps it for its status
 * and memory use.
 */
#include "run_program.h"

#include "files.h"
#include "ordinary_user.h"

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
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string ProgramDir::file(const std::string& name) const {
  return read_bytes((fs::path(dir_) / name).string());
}

void ProgramDir::write_file(const std::string& name, std::string_view bytes) const {
  write_bytes((fs::path(dir_) / name).string(), bytes);
}

std::map<std::string, std::string> ProgramDir::files() const {
  std::map<std::string, std::string> found;
  for (const fs::directory_entry& e : fs::directory_iterator(dir_))
    found[e.path().filename().string()] =
        e.is_regular_file() ? read_bytes(e.path().string()) : "<not a regular file>";
  return found;
}

ProgramRun ProgramDir::run_with(std::vector<std::string> args, std::string input,
                                const std::string& locale) const {
  Invocation how;
  how.args = std::move(args);
  how.input = std::move(input);
  how.locale = locale;
  return run(how);
}

ProgramRun ProgramDir::run(std::string_view input, const std::string& locale,
                           bool discard_output) const {
  Invocation how;
  how.input = input;
  how.locale = locale;
  if (discard_output) how.stdout_to = "/dev/null";
  return run(how);
}

ProgramRun ProgramDir::run(std::string_view input, const RunOptions& options) const {
  Invocation how = options;
  // The input argument replaces any input in the options, but an input_file set there still wins
  // in run.
  how.input = input;
  return run(how);
}

ProgramRun ProgramDir::run_file(const std::string& input_path, const RunOptions& options) const {
  Invocation how = options;
  how.input_file = input_path;
  return run(how);
}

namespace {

// Microseconds on the monotonic clock.
long long now_us() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// Reads what the program writes to its standard output and error until it
// has exited, or until the deadline, when it is killed. The end of the run
// is seen through a pidfd, since with its output closed or sent elsewhere
// the pipes tell nothing; both pipes are read as they fill, so the program
// never waits for the test.
void follow(pid_t pid, int out_fd, int err_fd, const std::optional<long>& kill_after_us,
            ProgramRun& result) {
  // The child has not been waited for yet, so its pid cannot have passed to another process, even
  // if it has already exited.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) throw std::runtime_error("pidfd_open failed");
  long long deadline = now_us() + kill_after_us.value_or(0);
  bool killed = false;
  bool exited = false;
  int fds_in[2] = {out_fd, err_fd};
  std::string* into[2] = {&result.out, &result.err};
  char buffer[65536];
  // Exit alone does not end the loop, as the pipes may still hold unread output; nor does the end
  // of both pipes, as the program may run on without them.
  while (fds_in[0] >= 0 || fds_in[1] >= 0 || !exited) {
    pollfd fds[3] = {{pidfd, POLLIN, 0}, {fds_in[0], POLLIN, 0}, {fds_in[1], POLLIN, 0}};
    timespec wait{};
    timespec* timeout = nullptr;
    if (kill_after_us && !killed) {
      // A deadline already past gives 0, so ppoll looks once without waiting and the kill follows
      // if nothing is ready.
      long long left = std::max(deadline - now_us(), 0LL);
      // Splits microseconds into seconds and nanoseconds: 2500000 left becomes 2 s and 500000000
      // ns.
      wait = {static_cast<time_t>(left / 1000000), static_cast<long>(left % 1000000) * 1000};
      timeout = &wait;
    }
    int ready = ppoll(fds, 3, timeout, nullptr);  // a negative fd is passed over
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) throw std::runtime_error("ppoll failed");
    if (ready == 0) {
      kill(pid, SIGKILL);
      // From here on there is no timeout; the loop goes on to take the output written before the
      // kill and to see the exit.
      killed = true;
      continue;
    }
    if (fds[0].revents) exited = true;
    for (int k = 0; k < 2; ++k) {
      // Any event counts, not just POLLIN: a hangup is how the end of a pipe shows, and read then
      // returns 0.
      if (fds_in[k] < 0 || fds[k + 1].revents == 0) continue;
      ssize_t n = read(fds_in[k], buffer, sizeof buffer);
      if (n > 0) {
        into[k]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds_in[k]);
        fds_in[k] = -1;
      }
    }
  }
  close(pidfd);
}

}  // namespace

ProgramRun ProgramDir::run(const Invocation& how) const {
  // The input goes through a file, so a long script never blocks the test.
  std::string input_path = how.input_file;
  if (input_path.empty()) {
    input_path = dir_ + "/.stdin";
    write_bytes(input_path, how.input);
  }
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  // Called before the fork, so a copy for the ordinary user is made and owned by the test process.
  std::string program = how.as_ordinary_user ? program_for_ordinary_user() : program_path();
  std::vector<std::string> args = how.args;
  // argv holds bare pointers into program, args, launcher, report and wrapper, so these strings
  // must stay unchanged until the exec.
  std::vector<char*> argv{program.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Through the launcher, which reports the program's peak memory.
  std::string launcher = COURSE_SELECT_PEAK_MEMORY;
  std::string report = dir_ + "/.peak";
  // The launcher takes the report path and then the command, so the list becomes launcher, report,
  // program, arguments.
  if (how.measure_peak_memory) argv.insert(argv.begin(), {launcher.data(), report.data()});
  const std::string& to_exec = how.measure_peak_memory ? launcher : program;
  std::vector<std::string> wrapper = how.wrapper;
  // Each word goes in at the front, so walking backwards keeps their order: for {"strace", "-f"},
  // "-f" is inserted first and "strace" lands before it.
  for (auto w = wrapper.rbegin(); w != wrapper.rend(); ++w) argv.insert(argv.begin(), w->data());

  pid_t pid = fork();
  if (pid == 0) {
    // Opened before the chdir, so a relative input_file is resolved in the test's own directory.
    // The descriptor stays usable after the unlink.
    int in_fd = open(input_path.c_str(), O_RDONLY);
    // The script written here is no file of the session.
    if (how.input_file.empty()) unlink(input_path.c_str());
    dup2(in_fd, STDIN_FILENO);
    close(in_fd);
    if (!how.stdout_to.empty()) {
      int to_fd = open(how.stdout_to.c_str(), O_WRONLY);
      dup2(to_fd, STDOUT_FILENO);
      close(to_fd);
    } else {
      dup2(out_pipe[1], STDOUT_FILENO);
    }
    dup2(err_pipe[1], STDERR_FILENO);
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    // Must come after the redirections, which would open standard output again.
    if (how.close_output) close(STDOUT_FILENO);
    if (chdir(dir_.c_str()) != 0) _exit(126);
    setenv("LC_ALL", how.locale.c_str(), 1);
    unsetenv("NO_COLOR");  // the colours as the tests expect them, unless a test sets it
    if (how.in_child) how.in_child();
    // Comes after in_child, which therefore still runs with the test's own rights.
    if (how.as_ordinary_user) become_ordinary_user();
    if (!wrapper.empty())
      execvp(wrapper[0].c_str(), argv.data());
    else
      execv(to_exec.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held these writing ends, follow would never see the pipes end.
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProgramRun result;
  follow(pid, out_pipe[0], err_pipe[0], how.kill_after_us, result);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.max_rss_kib = usage.ru_maxrss;
  if (how.measure_peak_memory) {
    // The leading 0 lets an empty report read as 0 where stol would throw; "5120" becomes "05120",
    // still 5120 in base ten.
    result.max_rss_kib = std::stol("0" + read_bytes(report));
    // Removed so that files() does not list it among the session's files.
    unlink(report.c_str());
  }
  return result;
}

}  // namespace testing_support
