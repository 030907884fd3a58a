// The real program with its standard input and output on two pipes held by
// the test, which answers each screen only once it has seen it whole: a
// partner such as an expect script, which would hang if a screen stayed in
// the program's buffer while it waited.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "run_program.h"

namespace testing_support {

class PipePartner {
 public:
  // Starts the program in dir, in the given locale, with these arguments.
  explicit PipePartner(const ProgramDir& dir, std::vector<std::string> args = {},
                       const std::string& locale = "C");
  ~PipePartner();
  PipePartner(const PipePartner&) = delete;
  PipePartner& operator=(const PipePartner&) = delete;

  // Waits at most ten seconds until everything seen so far ends with
  // `tail`: the screen is complete and the program is waiting.
  ::testing::AssertionResult wait_for_screen(std::string_view tail);

  void answer(std::string_view line);

  // Ends the input, waits for the end of the run and reads the output to
  // its end; the exit status, 128 + the signal that killed it, or -1.
  int exit_status();

  const std::string& seen() const { return seen_; }
  pid_t pid() const { return pid_; }

 private:
  void drain();  // reads the output to its end: the program has exited

  pid_t pid_ = -1;  // the program, until it has been waited for
  int in_ = -1;     // the program's standard input
  int out_ = -1;    // its standard output
  std::string seen_;
};

}  // namespace testing_support
