// The three menus and the runner that hands over from screen to screen.
#include <gtest/gtest.h>

#include <string>

#include "console/screen_ops.h"
#include "menus/screen.h"
#include "scripted_session.h"

namespace {

using menus::Screen;
using testing_support::readable;

const std::string cls{console::clear_sequence};
const std::string banner{console::banner};
const std::string answer_prompt =
    "\n                                                      "
    "\n                        请输入：";
const std::string home_text = banner +
    "\n\n                        请选择你要进行的操作："
    "\n\n                             1.学生操作"
    "\n                             2.课程操作"
    "\n                             3.开始选课"
    "\n                             4.选课统计"
    "\n                             5.退出系统" +
    answer_prompt;
const std::string record_choices =
    "\n\n                             1.添加"
    "\n                             2.查询"
    "\n                             3.显示"
    "\n                             4.返回主页面";
const std::string stu_text = banner + "\n\n                 请选择你要对学生记录进行的操作：" +
                             record_choices + answer_prompt;
const std::string cou_text = banner + "\n\n                 请选择你要对课程记录进行的操作：" +
                             record_choices + answer_prompt;

class Menus : public testing_support::ScriptedSession {};

TEST_F(Menus, EachMenuAnswerNamesItsScreenAfterOneClear) {
  struct Case {
    Screen menu;
    const char* answer;
    Screen next;
  };
  const Case cases[] = {
      {Screen::home, "1\n", Screen::stu_operate},     {Screen::home, "2\n", Screen::cou_operate},
      {Screen::home, "3\n", Screen::choose},          {Screen::home, "4\n", Screen::statistic},
      {Screen::stu_operate, "1\n", Screen::input_stu}, {Screen::stu_operate, "2\n", Screen::search_stu},
      {Screen::stu_operate, "3\n", Screen::show_stu}, {Screen::stu_operate, "4\n", Screen::home},
      {Screen::cou_operate, "1\n", Screen::input_cou}, {Screen::cou_operate, "2\n", Screen::search_cou},
      {Screen::cou_operate, "3\n", Screen::show_cou}, {Screen::cou_operate, "4\n", Screen::home},
      // Typos show the same menu again instead of ending the session.
      {Screen::stu_operate, "5\n", Screen::stu_operate}, {Screen::stu_operate, "0\n", Screen::stu_operate},
      {Screen::stu_operate, "x\n", Screen::stu_operate}, {Screen::cou_operate, "-4\n", Screen::cou_operate},
      {Screen::cou_operate, "?\n", Screen::cou_operate}, {Screen::home, "abc\n", Screen::home},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_one(c.menu, c.answer), c.next) << c.answer;
    const std::string& text = c.menu == Screen::home          ? home_text
                              : c.menu == Screen::stu_operate ? stu_text
                                                              : cou_text;
    EXPECT_EQ(output(), text + cls) << readable(output());
  }
}

TEST_F(Menus, AnyOtherNumberAtTheMainMenuSaysByeOnAClearedScreen) {
  for (const char* answer : {"5\n", "0\n", "6\n", "99\n", "-1\n", "  \n\n 5\n"}) {
    EXPECT_EQ(run_one(Screen::home, answer), Screen::end_of_run);
    EXPECT_EQ(output(), home_text + cls + cls + "BYE!") << readable(output());
  }
}

TEST_F(Menus, AnswersTypedAheadAreTakenByTheNextMenus) {
  // 1 and 3 on one line: the student menu is shown and at once cleared,
  // and its 3 opens the (empty) list.
  std::string out = run_from(Screen::home, "1 3\n\n4\n5\n");
  std::string expected = home_text + cls + stu_text + cls + "\n还没有录入信息！\n" +
                         std::string(console::pause_prompt) + "\n" + cls + stu_text + cls +
                         home_text + cls + cls + "BYE!";
  EXPECT_EQ(out, expected) << readable(out);
}

TEST_F(Menus, TextAfterTheNumberOnTheLineMeetsTheNextRead) {
  // "2x": the course menu opens, and its read meets "x", a typo, so it is
  // shown again; then 4 goes back.
  std::string out = run_from(Screen::home, "2x\n4\n5\n");
  EXPECT_EQ(out, home_text + cls + cou_text + cls + cou_text + cls + home_text + cls + cls + "BYE!")
      << readable(out);
}

TEST_F(Menus, ARunIsFramedByTheColoursAndEndsWithStatusZero) {
  type("5\n");
  EXPECT_EQ(menus::run_session(), 0);
  EXPECT_EQ(output(), std::string(console::start_colours) + home_text + cls + cls + "BYE!" +
                          std::string(console::reset_colours));
}

TEST_F(Menus, EndOfInputAtAMenuEndsTheRunWithoutAnotherWord) {
  for (Screen menu : {Screen::home, Screen::stu_operate, Screen::cou_operate}) {
    EXPECT_EQ(run_one(menu, "\n \n"), Screen::end_of_run);
    EXPECT_EQ(output().find(cls), std::string::npos) << readable(output());
  }
}

}  // namespace
