// The real program with piped input: the main menu, its exits, and menus
// that come back after a typo.
#include <gtest/gtest.h>

#include <string>

#include "expected_texts.h"
#include "run_program.h"
#include "sanitizers.h"
#include "scripted_session.h"

namespace {

using testing_support::ProgramDir;
using testing_support::readable;

using namespace expected;

// At the main menu a number outside 1 to 4 leaves the program just as 5 does, whereas a sub-menu
// answers such a number by showing itself again.
TEST(ProgramExit, EveryNumberOutsideTheChoicesEndsTheRunWithBye) {
  // The long numbers saturate; read modulo 2^32 or 2^64 they would be 1 to
  // 4 (2^32 + 2, 2^64 + 1, -(2^64 - 1), 2^65 + 4, 2^96 + 3).
  for (const char* answer : {"5", "0", "6", "99", "-1", "99999999999", "-99999999999", "4294967298",
                             "18446744073709551617", "-18446744073709551615",
                             "36893488147419103236", "79228162514264337593543950339"}) {
    ProgramDir dir;
    testing_support::ProgramRun run = dir.run(std::string(answer) + "\n");
    EXPECT_EQ(run.exit_status, 0) << answer;
    EXPECT_EQ(run.out, start + home_menu + bye_and_reset) << answer << "\n" << readable(run.out);
    // After the banner, pieces 2..9 of the main menu take 48, 41, 40, 40,
    // 40, 40, 55 and 33 bytes.
    std::size_t after_banner = start.size() + banner.size();
    // The sum is 337 bytes. It checks the length of the menu apart from home_menu, so a piece lost
    // both there and in the program still fails here. If the farewell is not found, npos makes the
    // difference huge and the check fails too.
    EXPECT_EQ(run.out.find(bye_and_reset, after_banner) - after_banner, 48u + 41 + 40 * 4 + 55 + 33)
        << answer;
  }
}

TEST(ProgramMenus, BackFromTheStudentMenuThenExit) {
  ProgramDir dir;
  // Both answers stand on one line: 1 opens the student menu, which takes the 4 left on that line
  // as its own answer and goes back.
  testing_support::ProgramRun run = dir.run("1 4\n5\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, start + home_menu + cls + student_menu + cls + home_menu + bye_and_reset)
      << readable(run.out);
}

TEST(ProgramMenus, TextThatIsNoNumberShowsTheMainMenuAgain) {
  ProgramDir dir;
  testing_support::ProgramRun run = dir.run("abc 1\n5\n");
  EXPECT_EQ(run.exit_status, 0);
  // The rest of the line ("1") is discarded with the typo.
  EXPECT_EQ(run.out, start + home_menu + cls + home_menu + bye_and_reset) << readable(run.out);
}

TEST(ProgramMenus, OutOfRangeAnswerInASubMenuShowsItAgain) {
  ProgramDir dir;
  // 2^64 + 3 saturates; wrapped around it would be the list.
  testing_support::ProgramRun run = dir.run("1\n7\nx\n18446744073709551619\n4\n5\n");
  EXPECT_EQ(run.exit_status, 0);
  // The student menu appears four times: once for the 1, then again after 7, x and the long
  // number. The 4 leaves it and the 5 ends the run.
  EXPECT_EQ(run.out,
            start + home_menu + cls + student_menu + cls + student_menu + cls + student_menu + cls +
                student_menu + cls + home_menu + bye_and_reset)
      << readable(run.out);
}

TEST(ProgramMenus, EndOfInputAtAnyMenuEndsTheRunQuietly) {
  struct Case {
    const char* input;
    std::string expected;
  };
  // Blank lines are no answer, so the menu is not drawn again for them. A last line without a line
  // break still counts, as the "2" shows. Each run ends with the reset alone, without BYE.
  const Case cases[] = {
      {"", start + home_menu + reset},
      {"\n\n  \n", start + home_menu + reset},
      {"1\n", start + home_menu + cls + student_menu + reset},
      {"2", start + home_menu + cls + course_menu + reset},
  };
  for (const Case& c : cases) {
    ProgramDir dir;
    testing_support::ProgramRun run = dir.run(c.input);
    EXPECT_EQ(run.exit_status, 0) << c.input;
    EXPECT_EQ(run.out, c.expected) << readable(run.out);
  }
}

TEST(ProgramMemory, ALongSessionRunsInConstantMemory) {
  if (testing_support::address_sanitized)
    GTEST_SKIP() << testing_support::no_peak_memory_under_asan;
  // One round trip opens the student menu and goes back, so no record is entered and only the
  // number of screens and lines read grows.
  auto session = [](int round_trips) {
    std::string input;
    for (int n = 0; n < round_trips; ++n) input += "1\n4\n";
    return input + "5\n";
  };
  ProgramDir dir;
  testing_support::RunOptions measured;
  measured.stdout_to = "/dev/null";
  measured.measure_peak_memory = true;
  testing_support::ProgramRun small = dir.run(session(10), measured);
  testing_support::ProgramRun large = dir.run(session(100000), measured);
  // A run that broke off early could have a low peak and pass the comparison below, so both must
  // have ended normally first.
  ASSERT_EQ(small.exit_status, 0);
  ASSERT_EQ(large.exit_status, 0);
  // Multiplying before dividing keeps the tenth in integer arithmetic: a small peak of 3,000 KiB
  // allows 3,300. Keeping just 16 bytes per round trip would add about 1,560 KiB and fail.
  EXPECT_LE(large.max_rss_kib, small.max_rss_kib * 11 / 10)
      << "10 round trips: " << small.max_rss_kib << " KiB, 100000: " << large.max_rss_kib << " KiB";
}

}  // namespace
