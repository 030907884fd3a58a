// What only the course table does: the number of selections `people` that
// every course carries, in course.txt, in the rows of its screens and
// through entry, edit and removal; the six-column edit view; and where a
// failed entry leads. What it shares with the student table is tested for
// both in record_*_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "courses/course_screens.h"
#include "expected_records.h"
#include "expected_texts.h"
#include "filled_tables.h"
#include "invariants.h"
#include "records/tables.h"
#include "screens/screen.h"
#include "scripted_session.h"

namespace {

using screens::Screen;
using testing_support::add_selection;
using testing_support::course_at;
using testing_support::live_selections;
using testing_support::Pairs;
using testing_support::put_course;
using testing_support::put_student;
using testing_support::readable;
using namespace expected;

class CoursesOnly : public testing_support::ScriptedSession {
 protected:
  bool course_file_exists() const {
    return std::filesystem::exists(std::filesystem::path(dir()) / "course.txt");
  }
  void expect_sound_tables() const {
    for (const std::string& broken : testing_support::broken_invariants()) ADD_FAILURE() << broken;
  }
};

TEST_F(CoursesOnly, EachLineOfTheFileEndsWithTwoTabsAndTheCount) {
  put_course(math);
  put_course(english);
  for (const char* id : {"S1", "S2", "S3"}) put_student(id, "名");
  for (int s = 0; s < 3; ++s) add_selection(s, 1);

  EXPECT_EQ(courses::renew_cou(files()), console::Flow::go_on);
  std::string bytes = file("course.txt");
  EXPECT_EQ(bytes, file_of({{math, 0}, {english, 3}})) << readable(bytes);

  // Split at its tabs, a record line has eight cells, the seventh empty,
  // against the header's seven.
  const std::size_t header_size = std::string_view(course_file_header).size();
  std::string line = bytes.substr(header_size, bytes.find("\r\n", header_size) - header_size);
  std::vector<std::string> cells{""};
  for (char ch : line) {
    if (ch == '\t')
      cells.emplace_back();
    else
      cells.back() += ch;
  }
  ASSERT_EQ(cells.size(), 8u);
  EXPECT_EQ(cells[6], "");
  EXPECT_EQ(cells[7], "0");
}

// Entry that cannot open course.txt goes back to the course menu, not to
// the main menu.
TEST_F(CoursesOnly, AnEntryFileThatCannotBeOpenedLeadsBackToTheCourseMenu) {
  std::filesystem::create_directory(std::filesystem::path(dir()) / "course.txt");
  EXPECT_EQ(run_one(Screen::input_cou, "\n" + typed(math) + "n\n"), Screen::cou_operate);
  EXPECT_EQ(output(), entry_open_failed + paused + cls) << readable(output());
  EXPECT_EQ(testing_support::tables().j(), -1);
}

TEST_F(CoursesOnly, EntryLeavesTheCountOfAnEarlierCourseThroughARefusedCode) {
  put_course(math, 2);
  std::string input = "MA101 线性代数 选修 32 2 2025秋\n" + typed(english) + "n\n";
  EXPECT_EQ(run_one(Screen::input_cou, input), Screen::home);
  EXPECT_EQ(output(), course_titles_line + course_duplicate_line + entry_question + cls)
      << readable(output());
  ASSERT_EQ(testing_support::tables().j(), 1);
  EXPECT_EQ(course_at(0), math);
  EXPECT_EQ(testing_support::tables().cou[0].people, 2);
  EXPECT_EQ(course_at(1), english);
  EXPECT_EQ(testing_support::tables().cou[1].people, 0);
  EXPECT_EQ(file("course.txt"), file_of({{math, 2}, {english, 0}}));
}

TEST_F(CoursesOnly, ACourseInTheSlotOfARemovedCourseWithSelectionsStartsAtZero) {
  put_course(math);
  put_course(english);
  put_student("S1", "名");
  put_student("S2", "名");
  add_selection(0, 1);
  add_selection(1, 1);
  ASSERT_EQ(run_one(Screen::delete_cou, "\nMA101\n\n"), Screen::cou_operate);
  ASSERT_EQ(testing_support::tables().j(), 0);
  // Slot 1 still holds the moved course's bytes, its count included.
  ASSERT_EQ(testing_support::tables().cou[1].people, 2);

  EXPECT_EQ(run_one(Screen::input_cou, typed(art) + "n\n"), Screen::home);
  ASSERT_EQ(testing_support::tables().j(), 1);
  EXPECT_EQ(testing_support::tables().cou[1].people, 0);
  EXPECT_EQ(testing_support::tables().cou[0].people, 2);
  EXPECT_EQ(file("course.txt"), file_of({{english, 2}, {art, 0}}));
  expect_sound_tables();
}

TEST_F(CoursesOnly, TheFoundScreensShowTheCurrentCountAfterTwoTabs) {
  put_course(math, 0);
  put_course(english, 2);
  put_course({"MA102", "高等数学", "选修", "32", "2", "2025春"}, 5);
  EXPECT_EQ(run_one(Screen::search_cou_id, "EN201\n\n"), Screen::cou_operate);
  EXPECT_EQ(output(),
            cls + course_id_lookup_prompt + cls + found + course_block_header + rule_65 +
                row7(english, 2) + paused + cls)
      << readable(output());
  // Of two courses with one name the first is shown, with its own count.
  EXPECT_EQ(run_one(Screen::search_cou_name, "高等数学\n\n"), Screen::cou_operate);
  EXPECT_EQ(output(),
            cls + course_name_lookup_prompt + cls + found + course_block_header + rule_57 +
                row7(math, 0) + paused + cls)
      << readable(output());
}

TEST_F(CoursesOnly, TheListShowsEveryCountAfterTwoTabs) {
  put_course(math, 0);
  put_course(english, 2);
  put_course(art, 1);
  EXPECT_EQ(run_one(Screen::show_cou, "3\n"), Screen::cou_operate);
  EXPECT_EQ(output(),
            cls + course_block_header + rule_61 + row7(math, 0) + row7(english, 2) + row7(art, 1) +
                list_menu + cls)
      << readable(output());
}

TEST_F(CoursesOnly, EditingShowsSixColumnsAndKeepsTheCountAndTheSelections) {
  put_course(math);
  put_course(english);
  put_course(art);
  put_student("S1", "名");
  put_student("S2", "名");
  add_selection(0, 1);
  add_selection(1, 1);
  add_selection(1, 2);
  const Course changed = {"EN202", "英语", "选修", "32", "2", "2025春"};
  // From the list: its 1 and then the code typed after spaces.
  std::string input = "1   EN201\n" + typed(changed) + "\n";
  EXPECT_EQ(run_until(Screen::show_cou, Screen::cou_operate, input), Screen::cou_operate);
  EXPECT_EQ(output(),
            cls + course_block_header + rule_61 + row7(math, 0) + row7(english, 2) + row7(art, 1) +
                list_menu + course_key_prompt + cls + course_edit_block_header + rule_61 +
                row6(english) + before_change + cls + done_line + paused + cls)
      << readable(output());
  // The six-column header takes the 38 bytes it is documented with.
  const std::string before_header = cls + course_block_header + rule_61 + row7(math, 0) +
      row7(english, 2) + row7(art, 1) + list_menu + course_key_prompt + cls;
  EXPECT_EQ(output().find(rule_61, before_header.size()) - before_header.size(), 38u);
  EXPECT_EQ(course_at(1), changed);
  EXPECT_EQ(testing_support::tables().cou[1].people, 2);
  EXPECT_EQ(live_selections(), (Pairs{{0, 1}, {1, 1}, {1, 2}}));
  EXPECT_EQ(file("course.txt"), file_of({{math, 0}, {changed, 2}, {art, 1}}));
  expect_sound_tables();
}

TEST_F(CoursesOnly, ACourseMovesDownWithItsCount) {
  put_course(math);
  put_course(english);
  put_course(art);
  put_student("S1", "名");
  put_student("S2", "名");
  add_selection(0, 2);
  add_selection(1, 2);

  EXPECT_EQ(run_one(Screen::delete_cou, "\nMA101\n\n"), Screen::cou_operate);
  ASSERT_EQ(testing_support::tables().j(), 1);
  EXPECT_EQ(course_at(0), english);
  EXPECT_EQ(testing_support::tables().cou[0].people, 0);
  EXPECT_EQ(course_at(1), art);
  EXPECT_EQ(testing_support::tables().cou[1].people, 2);
  EXPECT_EQ(live_selections(), (Pairs{{0, 1}, {1, 1}}));
  EXPECT_EQ(file("course.txt"), file_of({{english, 0}, {art, 2}}));
  expect_sound_tables();
}

// The removal looks for a course's selections only when its count says it
// has some: a selection that names a course whose count is 0 (which the
// screens never leave behind) is not searched for, and so stays.
TEST_F(CoursesOnly, TheSelectionsAreSearchedForOnlyWhenTheCourseHasACount) {
  put_course(math);
  put_course(english);
  put_student("S1", "名");
  add_selection(0, 0);
  add_selection(0, 1);
  testing_support::set_people(0, 0);
  EXPECT_EQ(run_one(Screen::delete_cou, "\nMA101\n\n"), Screen::cou_operate);
  ASSERT_EQ(testing_support::tables().j(), 0);
  EXPECT_EQ(course_at(0), english);
  // Both stay, as they were: the removed course's names no position now,
  // and the one of the course behind it names it one place lower.
  EXPECT_EQ(live_selections(), (Pairs{{0, -1}, {0, 0}}));

  // With its count, the same course takes its selection with it.
  testing_support::reset_tables();
  put_course(math);
  put_course(english);
  put_student("S1", "名");
  add_selection(0, 0);
  add_selection(0, 1);
  EXPECT_EQ(run_one(Screen::delete_cou, "\nMA101\n\n"), Screen::cou_operate);
  EXPECT_EQ(live_selections(), (Pairs{{0, 0}}));
  EXPECT_EQ(testing_support::tables().cou[0].people, 1);
  expect_sound_tables();
}

}  // namespace
