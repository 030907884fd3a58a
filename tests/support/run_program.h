// End-to-end test support: runs the built program in a fresh temporary
// working directory with its standard input read from a file, and keeps its
// standard output and error, exit status and peak memory.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct ProgramRun {
  std::string out;       // everything written to standard output
  std::string err;       // everything written to standard error
  int exit_status = -1;  // the status it exited with, or -1 when killed
  int signal = 0;        // the signal that killed it, or 0
  long max_rss_kib = 0;  // its peak resident set size, where it was measured
};

// How the program is started. Every member has a default, so a run names
// only what it changes.
struct Invocation {
  std::vector<std::string> args{};   // after the program's name
  std::string input{};               // all of standard input
  std::string locale = "C";          // LC_ALL
  std::string stdout_to{};           // a file for standard output instead of a pipe
  bool close_output = false;         // the program starts with standard output closed
  std::function<void()> in_child{};  // runs in the child just before the exec
  // Microseconds after the start: a run still going then is killed with
  // SIGKILL, so a program that hangs cannot hold up the test, and a kill
  // can fall at a chosen moment. (<chrono> does not build with GBK
  // literals.)
  std::optional<long> kill_after_us{};
  std::string input_file{};  // standard input from this file instead of `input`
  // Measure the program's own peak memory (ProgramRun::max_rss_kib); the
  // run then goes through a small launcher, so an exit by a signal shows
  // as the exit status 128 + its number.
  bool measure_peak_memory = false;
  // Run as an ordinary user, whom the permission bits bind: when the test
  // is root, a copy of the program that nobody can reach runs as nobody
  // (see ordinary_user.h), after in_child.
  bool as_ordinary_user = false;
  // A command the program runs under, found on PATH, with its options
  // (strace and what it traces); the program and its arguments follow.
  std::vector<std::string> wrapper{};
};

// The name the tests that only change how a session runs use for it.
using RunOptions = Invocation;

class ProgramDir {
 public:
  ProgramDir();   // a new empty working directory
  ~ProgramDir();  // removed with everything in it
  ProgramDir(const ProgramDir&) = delete;
  ProgramDir& operator=(const ProgramDir&) = delete;

  // Runs the program there with `input` on standard input and `locale` as
  // LC_ALL. With discard_output, standard output goes to /dev/null.
  ProgramRun run(std::string_view input, const std::string& locale = "C",
                 bool discard_output = false) const;
  // The same, started as `options` says, with `input` on standard input.
  ProgramRun run(std::string_view input, const RunOptions& options) const;
  // The same with standard input read from a file, for input too long to
  // hold in the test.
  ProgramRun run_file(const std::string& input_path, const RunOptions& options = {}) const;
  ProgramRun run(const Invocation& how) const;
  // The same with these arguments, `input` on standard input and `locale`
  // as LC_ALL.
  ProgramRun run_with(std::vector<std::string> args, std::string input,
                      const std::string& locale = "C") const;

  std::string file(const std::string& name) const;
  // Every file of the directory, hidden ones included, by name: its bytes,
  // or "<not a regular file>" for anything else.
  std::map<std::string, std::string> files() const;
  void write_file(const std::string& name, std::string_view bytes) const;
  const std::string& path() const { return dir_; }

 private:
  std::string dir_;
};

// The path of the program under test.
std::string program_path();

}  // namespace testing_support
