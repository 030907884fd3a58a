// The real program with piped input: the main menu, its exits, and menus
// that come back after a typo.
#include <gtest/gtest.h>

#include <string>

#include "console/screen_ops.h"
#include "run_program.h"
#include "scripted_session.h"

namespace {

using testing_support::ProgramDir;
using testing_support::readable;

const std::string banner{console::banner};
const std::string cls{console::clear_sequence};
const std::string start{console::start_colours};
const std::string reset{console::reset_colours};

const std::string home_menu = banner +
    "\n\n                        请选择你要进行的操作："
    "\n\n                             1.学生操作"
    "\n                             2.课程操作"
    "\n                             3.开始选课"
    "\n                             4.选课统计"
    "\n                             5.退出系统"
    "\n                                                      "
    "\n                        请输入：";

const std::string student_menu = banner +
    "\n\n                 请选择你要对学生记录进行的操作："
    "\n\n                             1.添加"
    "\n                             2.查询"
    "\n                             3.显示"
    "\n                             4.返回主页面"
    "\n                                                      "
    "\n                        请输入：";

TEST(ProgramExit, EveryNumberOutsideTheChoicesEndsTheRunWithBye) {
  for (const char* answer : {"5", "0", "6", "99", "-1", "99999999999", "-99999999999"}) {
    ProgramDir dir;
    testing_support::ProgramRun run = dir.run(std::string(answer) + "\n");
    EXPECT_EQ(run.exit_status, 0) << answer;
    EXPECT_EQ(run.out, start + home_menu + cls + cls + "BYE!" + reset)
        << answer << "\n" << readable(run.out);
  }
}

TEST(ProgramExit, MenuPiecesHaveTheirByteLengths) {
  // pieces 2..9 of the main menu: 48, 41, 40, 40, 40, 40, 55 and 33 bytes
  std::string pieces = home_menu.substr(banner.size());
  EXPECT_EQ(pieces.size(), 48u + 41 + 40 * 4 + 55 + 33);
}

TEST(ProgramMenus, BackFromTheStudentMenuThenExit) {
  ProgramDir dir;
  testing_support::ProgramRun run = dir.run("1 4\n5\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, start + home_menu + cls + student_menu + cls + home_menu + cls + cls + "BYE!" +
                         reset)
      << readable(run.out);
}

TEST(ProgramMenus, TextThatIsNoNumberShowsTheMainMenuAgain) {
  ProgramDir dir;
  testing_support::ProgramRun run = dir.run("abc 1\n5\n");
  EXPECT_EQ(run.exit_status, 0);
  // The rest of the line ("1") is discarded with the typo.
  EXPECT_EQ(run.out, start + home_menu + cls + home_menu + cls + cls + "BYE!" + reset)
      << readable(run.out);
}

TEST(ProgramMenus, OutOfRangeAnswerInASubMenuShowsItAgain) {
  ProgramDir dir;
  testing_support::ProgramRun run = dir.run("1\n7\nx\n4\n5\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, start + home_menu + cls + student_menu + cls + student_menu + cls +
                         student_menu + cls + home_menu + cls + cls + "BYE!" + reset)
      << readable(run.out);
}

TEST(ProgramMenus, EndOfInputAtAnyMenuEndsTheRunQuietly) {
  struct Case {
    const char* input;
    std::string expected;
  };
  const Case cases[] = {
      {"", start + home_menu + reset},
      {"\n\n  \n", start + home_menu + reset},
      {"1\n", start + home_menu + cls + student_menu + reset},
      {"2", start + home_menu + cls + banner +
                "\n\n                 请选择你要对课程记录进行的操作："
                "\n\n                             1.添加"
                "\n                             2.查询"
                "\n                             3.显示"
                "\n                             4.返回主页面"
                "\n                                                      "
                "\n                        请输入：" +
                reset},
  };
  for (const Case& c : cases) {
    ProgramDir dir;
    testing_support::ProgramRun run = dir.run(c.input);
    EXPECT_EQ(run.exit_status, 0) << c.input;
    EXPECT_EQ(run.out, c.expected) << readable(run.out);
  }
}

TEST(ProgramMemory, ALongSessionRunsInConstantMemory) {
  auto session = [](int round_trips) {
    std::string input;
    for (int n = 0; n < round_trips; ++n) input += "1\n4\n";
    return input + "5\n";
  };
  ProgramDir dir;
  testing_support::ProgramRun small = dir.run(session(10), "C", true);
  testing_support::ProgramRun large = dir.run(session(100000), "C", true);
  ASSERT_EQ(small.exit_status, 0);
  ASSERT_EQ(large.exit_status, 0);
  EXPECT_LE(large.max_rss_kib, small.max_rss_kib * 11 / 10)
      << "10 round trips: " << small.max_rss_kib << " KiB, 100000: " << large.max_rss_kib << " KiB";
}

}  // namespace
