// The three menus and the runner that hands over from screen to screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/runner.h"
#include "expected_texts.h"
#include "screens/screen.h"
#include "scripted_session.h"

namespace {

using screens::Screen;
using testing_support::readable;

using namespace expected;

class Menus : public testing_support::ScriptedSession {};

TEST_F(Menus, EachMenuAnswerNamesItsScreenAfterOneClear) {
  struct Case {
    Screen menu;
    const char* answer;
    Screen next;
  };
  const Case cases[] = {
      {Screen::home, "1\n", Screen::stu_operate},
      {Screen::home, "2\n", Screen::cou_operate},
      {Screen::home, "3\n", Screen::choose},
      {Screen::home, "4\n", Screen::statistic},
      {Screen::stu_operate, "1\n", Screen::input_stu},
      {Screen::stu_operate, "2\n", Screen::search_stu},
      {Screen::stu_operate, "3\n", Screen::show_stu},
      {Screen::stu_operate, "4\n", Screen::home},
      {Screen::cou_operate, "1\n", Screen::input_cou},
      {Screen::cou_operate, "2\n", Screen::search_cou},
      {Screen::cou_operate, "3\n", Screen::show_cou},
      {Screen::cou_operate, "4\n", Screen::home},
      // Typos show the same menu again instead of ending the session.
      {Screen::stu_operate, "5\n", Screen::stu_operate},
      {Screen::stu_operate, "0\n", Screen::stu_operate},
      {Screen::stu_operate, "x\n", Screen::stu_operate},
      {Screen::cou_operate, "-4\n", Screen::cou_operate},
      {Screen::cou_operate, "?\n", Screen::cou_operate},
      {Screen::home, "abc\n", Screen::home},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_one(c.menu, c.answer), c.next) << c.answer;
    const std::string& text = c.menu == Screen::home ? home_menu
        : c.menu == Screen::stu_operate              ? student_menu
                                                     : course_menu;
    EXPECT_EQ(output(), text + cls) << readable(output());
  }
}

TEST_F(Menus, AnyOtherNumberAtTheMainMenuSaysByeOnAClearedScreen) {
  for (const char* answer : {"5\n", "0\n", "6\n", "99\n", "-1\n", "  \n\n 5\n"}) {
    EXPECT_EQ(run_one(Screen::home, answer), Screen::end_of_run);
    EXPECT_EQ(output(), home_menu + bye) << readable(output());
  }
}

TEST_F(Menus, AnswersTypedAheadAreTakenByTheNextMenus) {
  // 1 and 3 on one line: the student menu is shown and at once cleared,
  // and its 3 opens the (empty) list.
  std::string out = run_from(Screen::home, "1 3\n\n4\n5\n");
  std::string expected = home_menu + cls + student_menu + cls + nothing_entered_line + paused +
      cls + student_menu + cls + home_menu + bye;
  EXPECT_EQ(out, expected) << readable(out);
}

TEST_F(Menus, TextAfterTheNumberOnTheLineMeetsTheNextRead) {
  // "2x": the course menu opens, and its read meets "x", a typo, so it is
  // shown again; then 4 goes back.
  std::string out = run_from(Screen::home, "2x\n4\n5\n");
  EXPECT_EQ(out, home_menu + cls + course_menu + cls + course_menu + cls + home_menu + bye)
      << readable(out);
}

TEST_F(Menus, ARunIsFramedByTheColoursAndEndsWithStatusZero) {
  type("5\n");
  EXPECT_EQ(app::run_session(tables(), files()), 0);
  EXPECT_EQ(output(), start + home_menu + bye + reset);
}

TEST_F(Menus, EndOfInputAtAMenuEndsTheRunWithoutAnotherWord) {
  for (Screen menu : {Screen::home, Screen::stu_operate, Screen::cou_operate}) {
    EXPECT_EQ(run_one(menu, "\n \n"), Screen::end_of_run);
    EXPECT_EQ(output().find(cls), std::string::npos) << readable(output());
  }
}

// What the fuzzer relies on to check the tables between screens: the hook
// sees every hand-over, in order, the last being the end of the run.
std::vector<Screen> handed_over;
void note_hand_over(Screen next) { handed_over.push_back(next); }

TEST_F(Menus, TheRunnerCallsItsHookAfterEveryScreenWithTheScreenNamed) {
  handed_over.clear();
  type("1 x\n4\n2\n4\n5\n");
  app::run_screens(Screen::home, tables(), files(), note_hand_over);
  const std::vector<Screen> expected = {Screen::stu_operate, Screen::stu_operate,
                                        Screen::home,        Screen::cou_operate,
                                        Screen::home,        Screen::end_of_run};
  EXPECT_EQ(handed_over, expected);
}

}  // namespace
