// A second run started at a terminal beside a running one: it is refused
// before the terminal is touched, so the terminal shows the one line and
// keeps its modes, its screen and its colours.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "expected_texts.h"
#include "pipe_partner.h"
#include "pty_program.h"
#include "run_program.h"

namespace {

using pty_testing::PtyProgram;
using pty_testing::Start;
using testing_support::PipePartner;
using testing_support::ProgramDir;

TEST(PtyOneRunAtATime, ASecondRunAtATerminalShowsOneLineAndLeavesTheTerminalAsItWas) {
  ProgramDir dir;
  PipePartner first(dir, {"--resume"});
  ASSERT_TRUE(first.wait_for_screen(expected::home_menu));

  Start beside;
  const std::string where = dir.path();
  beside.in_child = [where] {
    if (chdir(where.c_str()) != 0) _exit(126);
  };
  PtyProgram second(beside);
  ASSERT_TRUE(second.started());
  std::optional<int> status = second.wait_exit();
  ASSERT_TRUE(status.has_value()) << "the second run did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
  EXPECT_EQ(second.shown(),
            "course-select: 另一个 course-select 正在使用此目录中的文件，请等它结束后再启动。\n")
      << PtyProgram::printable(second.raw());
  EXPECT_TRUE(pty_testing::same_modes(second.found(), second.modes()));

  first.answer("5\n");
  EXPECT_EQ(first.exit_status(), 0);
}

}  // namespace
