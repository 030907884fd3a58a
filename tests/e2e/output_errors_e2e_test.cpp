// Standard output that fails: the session still runs to its end (its input
// drives it and its saves happen), one line on standard error names the
// error, and the run ends with 1. A reader that has gone is no error of
// the program's: SIGPIPE keeps its default and ends the run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "encodings.h"
#include "expected_records.h"
#include "run_program.h"

namespace {

using testing_support::ProgramDir;

using testing_support::u8s;

struct Outcome {
  int exit_status = -1;  // or -1 when killed
  int signal = 0;        // the signal that killed it
  std::string err;       // everything written to standard error
};

// Runs the program in dir with `input` on standard input, its standard
// output on the descriptor that open_stdout gives in the child, and its
// standard error on a pipe.
template <class OpenStdout>
Outcome run_with_stdout(const ProgramDir& dir, const std::string& input, const char* locale,
                        OpenStdout open_stdout) {
  dir.write_file(".input", input);
  int err_pipe[2];
  if (pipe(err_pipe) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    int in = open(".input", O_RDONLY);
    unlink(".input");
    dup2(in, STDIN_FILENO);
    dup2(open_stdout(), STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    close(err_pipe[0]);
    close(err_pipe[1]);
    signal(SIGPIPE, SIG_DFL);
    setenv("LC_ALL", locale, 1);
    std::string program = testing_support::program_path();
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err_pipe[1]);
  Outcome out;
  char buffer[4096];
  for (ssize_t n; (n = read(err_pipe[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0)
      out.err.append(buffer, static_cast<std::size_t>(n));
    else if (errno != EINTR)
      break;
  }
  close(err_pipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (WIFEXITED(status)) out.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) out.signal = WTERMSIG(status);
  return out;
}

int dev_full() { return open("/dev/full", O_WRONLY); }

// A student typed in ASCII, the same bytes in either locale.
const expected::Student plain = {"S1", "a", "b", "c", "d", "e", "f"};
const std::string one_student = "1\n1\n" + expected::typed(plain) + "n\n5\n";

TEST(OutputErrors, AFullDeviceIsToldOnceOnStandardErrorAndTheSessionStillSaves) {
  struct Case {
    const char* locale;
    std::string err;
  };
  const Case cases[] = {
      {"C", "course-select: 写入标准输出失败：No space left on device\n"},
      {"C.UTF-8", u8s(u8"course-select: 写入标准输出失败：No space left on device\n")},
  };
  for (const Case& c : cases) {
    ProgramDir dir;
    Outcome run = run_with_stdout(dir, one_student, c.locale, dev_full);
    EXPECT_EQ(run.exit_status, 1) << c.locale;
    EXPECT_EQ(run.err, c.err) << c.locale;
    EXPECT_EQ(dir.file("student.txt"), expected::file_of({plain})) << c.locale;
  }
}

TEST(OutputErrors, AReaderThatHasGoneEndsTheRunBySigpipe) {
  ProgramDir dir;
  // A pipe whose reading end is closed before the program writes.
  Outcome run = run_with_stdout(dir, one_student, "C", [] {
    int fds[2];
    if (pipe(fds) != 0) _exit(126);
    close(fds[0]);
    return fds[1];
  });
  EXPECT_EQ(run.signal, SIGPIPE);
  EXPECT_EQ(run.err, "");
}

}  // namespace
