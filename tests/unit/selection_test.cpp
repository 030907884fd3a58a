// Choosing a course for a student, and the statistics over all selections,
// driven one screen at a time through a scripted console.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "courses/course_screens.h"
#include "expected_records.h"
#include "expected_texts.h"
#include "filled_tables.h"
#include "invariants.h"
#include "records/tables.h"
#include "screens/screen.h"
#include "scripted_session.h"
#include "students/student_screens.h"

namespace {

using screens::Screen;
using testing_support::readable;

using namespace expected;
// Records that selections can name: a key and a name, "x" in every other
// field.
using testing_support::add_selection;
using testing_support::course_of;
using testing_support::put_course;
using testing_support::put_student;
using testing_support::student_of;

// ---------------------------------------------------------------------------
// choose

class Choose : public testing_support::ScriptedSession {
 protected:
  // The whole screen when the student is found and the course is asked for.
  static std::string asked_both(const std::string& outcome) {
    return banner + student_prompt + course_prompt + outcome + paused + cls;
  }

  void expect_no_file_written() {
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir()) / "student.txt"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir()) / "course.txt"));
  }

  void expect_sound_tables() {
    std::vector<std::string> broken = testing_support::broken_invariants();
    EXPECT_TRUE(broken.empty()) << (broken.empty() ? "" : broken.front());
  }
};

TEST_F(Choose, WithoutStudentsNoNumberIsFoundAndNoCourseIsAskedFor) {
  put_course("C1", "数学");
  for (const char* typed : {"S1\n", "C1\n", "\n\n   S1\n", "张三\n"}) {
    EXPECT_EQ(run_one(Screen::choose, std::string(typed) + "\n"), Screen::home) << typed;
    EXPECT_EQ(output(), banner + student_prompt + no_student + paused + cls) << readable(output());
    EXPECT_EQ(testing_support::tables().x(), -1);
    EXPECT_EQ(testing_support::tables().cou[0].people, 0);
  }
  expect_no_file_written();
}

TEST_F(Choose, WithoutCoursesTheRecordTakenIsGivenBack) {
  put_student("S1", "张三");
  put_student("S2", "李四");
  for (const char* typed : {"C1", "S1", "\n\n  c"}) {
    EXPECT_EQ(run_one(Screen::choose, "S2\n" + std::string(typed) + "\n\n"), Screen::home) << typed;
    EXPECT_EQ(output(), asked_both(no_course)) << readable(output());
    EXPECT_EQ(testing_support::tables().x(), -1);
  }
  expect_no_file_written();

  // The statistics show the students, and no selection.
  EXPECT_EQ(run_one(Screen::statistic, "\n"), Screen::home);
  EXPECT_EQ(output(), statistics(2, 0, {}) + paused + cls) << readable(output());
}

TEST_F(Choose, TheFirstSelectionNamesStudentAndCourseAndLeavesTheFilesAlone) {
  put_student("S1", "张三");
  put_student("S2", "李四");
  put_course("C1", "数学");
  put_course("C2", "英语");
  ASSERT_EQ(students::renew_stu(files()), console::Flow::go_on);
  ASSERT_EQ(courses::renew_cou(files()), console::Flow::go_on);
  const std::string student_file = file("student.txt");
  const std::string course_file = file("course.txt");
  ASSERT_NE(course_file.find(file_line(Course{"C2", "英语", "x", "x", "x", "x"}, 0)),
            std::string::npos);

  EXPECT_EQ(run_one(Screen::choose, "S2\nC2\n\n"), Screen::home);
  EXPECT_EQ(output(), asked_both(recorded)) << readable(output());
  EXPECT_EQ(testing_support::tables().x(), 0);
  EXPECT_EQ(student_of(testing_support::tables().sel[0]), 1);
  EXPECT_EQ(course_of(testing_support::tables().sel[0]), 1);
  EXPECT_EQ(testing_support::tables().cou[1].people, 1);
  EXPECT_EQ(testing_support::tables().cou[0].people, 0);
  // The count in course.txt stays behind until a course screen rewrites it.
  EXPECT_EQ(file("student.txt"), student_file);
  EXPECT_EQ(file("course.txt"), course_file);
  expect_sound_tables();
}

TEST_F(Choose, TheSameStudentMayTakeTheSameCourseTwice) {
  put_student("S1", "张三");
  put_course("C1", "数学");
  EXPECT_EQ(run_one(Screen::choose, "S1\nC1\n\n"), Screen::home);
  EXPECT_EQ(run_one(Screen::choose, "S1\nC1\n\n"), Screen::home);
  EXPECT_EQ(output(), asked_both(recorded)) << readable(output());
  EXPECT_EQ(testing_support::tables().x(), 1);
  for (int n : {0, 1}) {
    EXPECT_EQ(student_of(testing_support::tables().sel[n]), 0);
    EXPECT_EQ(course_of(testing_support::tables().sel[n]), 0);
  }
  EXPECT_EQ(testing_support::tables().cou[0].people, 2);
  expect_sound_tables();
}

// Keys are equal only when they have the same bytes and the same length.
TEST_F(Choose, OnlyAnExactlyEqualKeyIsFound) {
  put_student("Ab12", "张三");
  put_student("ABCDEFGH", "李四");  // a key of the full 8 bytes
  put_student("学生甲", "王五");
  put_course("Cx7", "数学");
  put_course("KLMNOPQR", "英语");
  put_course("课程甲", "物理");
  const char* students_missed[] = {
      "ab12",
      "AB12",
      "Ab1",
      "A",
      "Ab123",
      "Ab12Ab12",
      "abcdefgh",
      "ABCDEFG",
      "ABCDEFGHI",
      // longer than any key buffer: compared whole, never cut to a prefix
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
      "Ab12xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
      "学生",
      "学生甲乙",
      "学",
  };
  for (const char* typed : students_missed) {
    EXPECT_EQ(run_one(Screen::choose, std::string(typed) + "\n\n"), Screen::home) << typed;
    EXPECT_EQ(output(), banner + student_prompt + no_student + paused + cls) << typed << "\n"
                                                                             << readable(output());
  }
  const char* courses_missed[] = {
      "cx7",      "CX7",      "Cx",        "Cx77",
      "klmnopqr", "KLMNOPQ",  "KLMNOPQRS", "KLMNOPQRSTUVWXYZKLMNOPQRSTUVWXYZ",
      "课程",     "课程甲乙",
  };
  for (const char* typed : courses_missed) {
    EXPECT_EQ(run_one(Screen::choose, "Ab12\n" + std::string(typed) + "\n\n"), Screen::home)
        << typed;
    EXPECT_EQ(output(), asked_both(no_course)) << typed << "\n" << readable(output());
  }
  EXPECT_EQ(testing_support::tables().x(), -1);
  for (int c = 0; c <= testing_support::tables().j(); ++c)
    EXPECT_EQ(testing_support::tables().cou[c].people, 0);

  // And each stored key is found as typed, after any white space.
  struct Hit {
    const char* input;
    int s, c;
  };
  const Hit hits[] = {
      {"Ab12\nCx7\n\n", 0, 0},
      {"  ABCDEFGH\t\n\n \tKLMNOPQR \n\n", 1, 1},
      {"\n\n学生甲\n课程甲\n\n", 2, 2},
      {"\tAb12\r\n\r\n课程甲\r\n\n", 0, 2},
  };
  for (const Hit& h : hits) {
    int before = testing_support::tables().x();
    EXPECT_EQ(run_one(Screen::choose, h.input), Screen::home) << h.input;
    EXPECT_EQ(output(), asked_both(recorded)) << h.input << "\n" << readable(output());
    ASSERT_EQ(testing_support::tables().x(), before + 1) << h.input;
    EXPECT_EQ(student_of(testing_support::tables().sel[testing_support::tables().x()]), h.s)
        << h.input;
    EXPECT_EQ(course_of(testing_support::tables().sel[testing_support::tables().x()]), h.c)
        << h.input;
  }
  expect_sound_tables();
}

// No two records share a key; keys that differ in case or in length are
// other records.
TEST_F(Choose, EachKeyNamesTheOneRecordThatHoldsItWhole) {
  put_student("S10", "甲");
  put_student("S1", "乙");
  put_student("s1", "丙");
  put_course("C1", "数学");
  put_course("C10", "英语");
  put_course("c1", "物理");
  EXPECT_EQ(run_one(Screen::choose, "S1\nC10\n\n"), Screen::home);
  EXPECT_EQ(run_one(Screen::choose, "s1\nC1\n\n"), Screen::home);
  EXPECT_EQ(testing_support::live_selections(), (testing_support::Pairs{{1, 1}, {2, 0}}));
  EXPECT_EQ(testing_support::course_counts(), (std::vector<int>{1, 1, 0}));
}

// flush_input runs before each of the two words: what the main menu's line
// or the student number's line still holds is never taken as the next key.
TEST_F(Choose, TextTypedAfterAnAnswerOnItsLineIsDiscarded) {
  put_student("S1", "张三");
  put_student("S2", "李四");
  put_course("C1", "数学");
  put_course("C2", "英语");
  std::string out = run_from(Screen::home, "3 S1\nS2 C1\nC2\n\n5\n");
  EXPECT_EQ(testing_support::tables().x(), 0);
  EXPECT_EQ(student_of(testing_support::tables().sel[0]), 1);  // S2, not the S1 on the menu's line
  EXPECT_EQ(course_of(testing_support::tables().sel[0]),
            1);  // C2, not the C1 after the student number
  EXPECT_EQ(testing_support::tables().cou[0].people, 0);
  EXPECT_EQ(testing_support::tables().cou[1].people, 1);
  std::size_t screen = out.find(cls + banner + student_prompt);
  ASSERT_NE(screen, std::string::npos) << readable(out);
  EXPECT_EQ(out.substr(screen + cls.size(), asked_both(recorded).size()), asked_both(recorded))
      << readable(out);
  EXPECT_TRUE(out.ends_with(bye)) << readable(out);
}

TEST_F(Choose, ACourseCodeOnTheStudentNumberLineIsNotUsed) {
  put_student("S1", "张三");
  put_course("C1", "数学");
  add_selection(0, 0);
  add_selection(0, 0);
  // The screen waits for a code of its own; here the input ends instead.
  EXPECT_EQ(run_one(Screen::choose, "S1 C1\n"), Screen::end_of_run);
  EXPECT_EQ(output(), banner + student_prompt + course_prompt) << readable(output());
  EXPECT_EQ(testing_support::tables().x(), 1);
  EXPECT_EQ(testing_support::tables().cou[0].people, 2);
}

TEST_F(Choose, EndOfInputEndsTheRunAndKeepsOnlyCompleteSelections) {
  put_student("S1", "张三");
  put_course("C1", "数学");
  add_selection(0, 0);
  struct Case {
    const char* input;
    std::string output;
    int x;
    int people;
  };
  const Case cases[] = {
      // waiting for the student number: nothing was taken
      {"", banner + student_prompt, 0, 1},
      {"\n  \n", banner + student_prompt, 0, 1},
      // waiting for the course code: the record taken is given back
      {"S1\n", banner + student_prompt + course_prompt, 0, 1},
      {"S1\n\n\n", banner + student_prompt + course_prompt, 0, 1},
      // at the pause that follows a miss, nothing had changed
      {"S9\n", banner + student_prompt + no_student + pause_prompt, 0, 1},
      {"S1\nC9\n", banner + student_prompt + course_prompt + no_course + pause_prompt, 0, 1},
      // at the pause after the success message the selection is made
      {"S1\nC1\n", banner + student_prompt + course_prompt + recorded + pause_prompt, 1, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_one(Screen::choose, c.input), Screen::end_of_run) << c.input;
    EXPECT_EQ(output(), c.output) << readable(c.input) << "\n" << readable(output());
    EXPECT_EQ(testing_support::tables().x(), c.x) << readable(c.input);
    EXPECT_EQ(testing_support::tables().cou[0].people, c.people) << readable(c.input);
  }
  expect_sound_tables();
}

TEST_F(Choose, TheTenthSelectionIsTakenAndTheEleventhRefused) {
  put_student("S1", "张三");
  put_student("S2", "李四");
  put_course("C1", "数学");
  put_course("C2", "英语");
  put_course("C3", "物理");
  const char* student_keys[] = {"S1", "S2"};
  const char* course_keys[] = {"C1", "C2", "C3"};
  for (int n = 0; n < records::default_capacity; ++n) {
    std::string input = std::string(student_keys[n % 2]) + "\n" + course_keys[n % 3] + "\n\n";
    ASSERT_EQ(run_one(Screen::choose, input), Screen::home) << n;
    ASSERT_EQ(output(), asked_both(recorded)) << n << "\n" << readable(output());
    ASSERT_EQ(testing_support::tables().x(), n);
    EXPECT_EQ(student_of(testing_support::tables().sel[n]), n % 2);
    EXPECT_EQ(course_of(testing_support::tables().sel[n]), n % 3);
  }
  EXPECT_EQ(testing_support::tables().cou[0].people, 4);
  EXPECT_EQ(testing_support::tables().cou[1].people, 3);
  EXPECT_EQ(testing_support::tables().cou[2].people, 3);

  // The pause takes the first line as its key: no number is asked for.
  EXPECT_EQ(run_one(Screen::choose, "S1\nC1\n"), Screen::home);
  EXPECT_EQ(output(), banner + selections_full + paused + cls) << readable(output());
  EXPECT_EQ(console().unread(), "C1\n");
  EXPECT_EQ(testing_support::tables().x(), records::default_capacity - 1);
  EXPECT_EQ(testing_support::tables().cou[0].people, 4);
  EXPECT_EQ(course_of(testing_support::tables().sel[records::default_capacity - 1]), 0);

  // Once a selection is gone there is room again.
  testing_support::Pairs rest = testing_support::live_selections();
  rest.erase(rest.begin());
  testing_support::set_selections(rest);
  EXPECT_EQ(run_one(Screen::choose, "S2\nC3\n\n"), Screen::home);
  EXPECT_EQ(output(), asked_both(recorded)) << readable(output());
  EXPECT_EQ(testing_support::tables().x(), records::default_capacity - 1);
  EXPECT_EQ(student_of(testing_support::tables().sel[testing_support::tables().x()]), 1);
  EXPECT_EQ(course_of(testing_support::tables().sel[testing_support::tables().x()]), 2);
  expect_sound_tables();
  expect_no_file_written();
}

// ---------------------------------------------------------------------------
// statistic

class Statistic : public testing_support::ScriptedSession {
 protected:
  void expect_screen(const std::string& before_pause) {
    EXPECT_EQ(run_one(Screen::statistic, "\n"), Screen::home);
    EXPECT_EQ(output(), before_pause + paused + cls) << "expected:\n"
                                                     << readable(before_pause) << "\nprinted:\n"
                                                     << readable(output());
  }
};

TEST_F(Statistic, EmptyTablesShowZeroCountsAndNoSelection) {
  expect_screen(statistics_of_empty_tables);
}

TEST_F(Statistic, CountsAreShownEvenWithoutSelections) {
  put_student("S1", "张三");
  put_student("S2", "李四");
  put_student("S3", "王五");
  put_course("C1", "数学");
  put_course("C2", "英语");
  expect_screen(statistics(3, 2, {}));
  // The counts are those of the tables at this moment.
  records::remove_student(testing_support::tables(), 2);
  records::remove_student(testing_support::tables(), 1);
  expect_screen(statistics(1, 2, {}));
}

TEST_F(Statistic, EverySelectionIsOneBlockOpenedByItsRule) {
  put_student("S1", "张三");
  put_student("S2", "李四");
  put_course("C1", "数学");
  put_course("C2", "英语");
  add_selection(1, 0);
  expect_screen(statistics_of_one_selection);

  add_selection(0, 1);
  add_selection(1, 0);  // the same pair again: a block of its own
  add_selection(1, 1);
  expect_screen(statistics(2, 2,
                           {{"S2", "李四", "C1", "数学"},
                            {"S1", "张三", "C2", "英语"},
                            {"S2", "李四", "C1", "数学"},
                            {"S2", "李四", "C2", "英语"}}));
}

TEST_F(Statistic, FieldsOfFullWidthAreShownWhole) {
  put_student("12345678", "张三");
  put_student("A", "Li");
  put_course("ABCDEFGH", "数据结构");
  put_course("c", "C");
  add_selection(0, 0);
  add_selection(1, 1);
  expect_screen(
      statistics(2, 2, {{"12345678", "张三", "ABCDEFGH", "数据结构"}, {"A", "Li", "c", "C"}}));
}

TEST_F(Statistic, AFullSelectionTableShowsTenBlocks) {
  std::vector<Shown> blocks;
  for (int n = 0; n < records::default_capacity; ++n) {
    put_student("S" + std::to_string(n), "生" + std::to_string(n));
    put_course("C" + std::to_string(n), "课" + std::to_string(n));
  }
  for (int n = 0; n < records::default_capacity; ++n) {
    int s = n, c = records::default_capacity - 1 - n;
    add_selection(s, c);
    blocks.push_back({"S" + std::to_string(s), "生" + std::to_string(s), "C" + std::to_string(c),
                      "课" + std::to_string(c)});
  }
  expect_screen(statistics(10, 10, blocks));
  EXPECT_NE(output().find("\n" + std::string(21, ' ') + "第10条"), std::string::npos);
  EXPECT_NE(output().find("选课记录 10 条："), std::string::npos);
}

// A long screen against the model built piece by piece: numbers of one to
// five digits, values short and long at the widest width (in the record
// and on the heap), and far more than one buffer of blocks.
TEST_F(Statistic, ManySelectionsOfShortAndLongValuesAreShownAsTheModelHasThem) {
  constexpr int students = 700, courses = 300, selections = 20000;
  testing_support::reset_tables({selections, 255});
  // A value of `bytes` bytes that starts with `start`: every seventh long.
  auto value = [](std::string start, int k, const std::string& filler) {
    const std::size_t bytes = k % 7 == 0 ? 16 + static_cast<std::size_t>(k * 31 % 240)
                                         : 1 + static_cast<std::size_t>(k % 15);
    while (start.size() + filler.size() <= bytes) start += filler;
    return start;
  };
  std::vector<Shown> people(students), lessons(courses);
  for (int k = 0; k < students; ++k) {
    people[k] = {value("S" + std::to_string(k), k, "x"), value("", k, "张"), "", ""};
    put_student({people[k].stu_id, people[k].stu_name, "x", "x", "x", "x", "x"});
  }
  for (int k = 0; k < courses; ++k) {
    lessons[k] = {"", "", value("C" + std::to_string(k), k + 3, "y"), value("课", k + 5, "程")};
    put_course({lessons[k].cou_id, lessons[k].cou_name, "x", "x", "x", "x"});
  }
  testing_support::Pairs pairs;
  std::vector<Shown> blocks;
  for (int n = 0; n < selections; ++n) {
    const int s = n * 7919 % students, c = n * 104729 % courses;
    pairs.emplace_back(s, c);
    blocks.push_back(
        {people[s].stu_id, people[s].stu_name, lessons[c].cou_id, lessons[c].cou_name});
  }
  testing_support::set_selections(pairs);
  EXPECT_EQ(run_one(Screen::statistic, "\n"), Screen::home);
  const std::string expected = statistics(students, courses, blocks) + paused + cls;
  ASSERT_EQ(output().size(), expected.size());
  for (std::size_t at = 0; at < expected.size(); at += 4096)
    ASSERT_TRUE(output().compare(at, 4096, expected, at, 4096) == 0)
        << "from byte " << at << ":\n"
        << readable(output().substr(at, 4096)) << "\nexpected:\n"
        << readable(expected.substr(at, 4096));
}

// A block longer than any buffer, as no width lets a value be, comes out
// whole all the same.
TEST_F(Statistic, AValueLongerThanAnyWidthIsShownWhole) {
  put_student("S1", "张三");
  put_course("C1", "数学");
  records::student_info huge = testing_support::tables().stu[0];
  huge.stu_name = std::string(300 * 1024, 'n');
  testing_support::tables().stu.replace(0, huge);
  add_selection(0, 0);
  add_selection(0, 0);
  expect_screen(statistics(1, 1,
                           {{"S1", std::string(300 * 1024, 'n'), "C1", "数学"},
                            {"S1", std::string(300 * 1024, 'n'), "C1", "数学"}}));
}

// A selection holds positions, so the screen shows whatever now stands
// there: edits show through, and after a removal the blocks are renumbered.
TEST_F(Statistic, ShowsTheRecordsAtTheSelectionsPositionsNow) {
  put_student("S1", "张三");
  put_student("S2", "李四");
  put_student("S3", "王五");
  put_course("C1", "数学");
  put_course("C2", "英语");
  add_selection(0, 0);
  add_selection(1, 1);
  add_selection(0, 1);
  add_selection(2, 0);

  // Fields changed in place.
  records::student_info student = testing_support::tables().stu[0];
  student.stu_ID = "T1";
  student.stu_name = "赵六";
  testing_support::tables().stu.replace(0, student);
  records::course_info course = testing_support::tables().cou[1];
  course.course_ID = "K2";
  course.course_name = "英语二";
  testing_support::tables().cou.replace(1, course);
  expect_screen(statistics(3, 2,
                           {{"T1", "赵六", "C1", "数学"},
                            {"S2", "李四", "K2", "英语二"},
                            {"T1", "赵六", "K2", "英语二"},
                            {"S3", "王五", "C1", "数学"}}));

  // The removal screens: the first student goes with two selections, then
  // the first course with the one left of it.
  EXPECT_EQ(run_one(Screen::delete_stu, "\nT1\n\n"), Screen::stu_operate);
  expect_screen(statistics(2, 2, {{"S2", "李四", "K2", "英语二"}, {"S3", "王五", "C1", "数学"}}));
  EXPECT_EQ(run_one(Screen::delete_cou, "\nC1\n\n"), Screen::cou_operate);
  expect_screen(statistics(2, 1, {{"S2", "李四", "K2", "英语二"}}));
  EXPECT_EQ(student_of(testing_support::tables().sel[0]), 0);
  EXPECT_EQ(course_of(testing_support::tables().sel[0]), 0);
  EXPECT_EQ(testing_support::tables().cou[0].people, 1);

  EXPECT_EQ(run_one(Screen::delete_stu, "\nS2\n\n"), Screen::stu_operate);
  expect_screen(statistics(1, 1, {}));
}

TEST_F(Statistic, ChangesNothingAndReadsOnlyThePauseKey) {
  put_student("S1", "张三");
  put_course("C1", "数学");
  add_selection(0, 0);
  ASSERT_EQ(students::renew_stu(files()), console::Flow::go_on);
  ASSERT_EQ(courses::renew_cou(files()), console::Flow::go_on);
  const std::string student_file = file("student.txt");
  const std::string course_file = file("course.txt");
  const auto stu = testing_support::live_students();
  const auto cou = testing_support::live_courses();
  const auto sel = testing_support::live_selections();
  const auto counts = testing_support::course_counts();

  // The key is one whole line, whatever it holds; the next line reaches the
  // main menu.
  std::string out = run_from(Screen::statistic, "4 any key\n5\n");
  std::string screen = statistics(1, 1, {{"S1", "张三", "C1", "数学"}}) + paused + cls;
  EXPECT_TRUE(out.starts_with(screen)) << readable(out);
  EXPECT_TRUE(out.ends_with(bye)) << readable(out);
  EXPECT_EQ(out.find(banner, screen.size()), screen.size());  // the main menu comes next

  EXPECT_EQ(testing_support::live_students(), stu);
  EXPECT_EQ(testing_support::live_courses(), cou);
  EXPECT_EQ(testing_support::live_selections(), sel);
  EXPECT_EQ(testing_support::course_counts(), counts);
  EXPECT_EQ(testing_support::tables().i(), 0);
  EXPECT_EQ(testing_support::tables().j(), 0);
  EXPECT_EQ(testing_support::tables().x(), 0);
  EXPECT_EQ(file("student.txt"), student_file);
  EXPECT_EQ(file("course.txt"), course_file);
}

TEST_F(Statistic, EndOfInputAtThePauseEndsTheRun) {
  put_student("S1", "张三");
  put_course("C1", "数学");
  add_selection(0, 0);
  EXPECT_EQ(run_one(Screen::statistic, ""), Screen::end_of_run);
  EXPECT_EQ(output(), statistics(1, 1, {{"S1", "张三", "C1", "数学"}}) + pause_prompt)
      << readable(output());
}

// ---------------------------------------------------------------------------
// Both screens reached from the main menu.

class SelectionFromTheMainMenu : public testing_support::ScriptedSession {};

TEST_F(SelectionFromTheMainMenu, AMissThenAChoiceThenTheStatistics) {
  put_student("S1", "张三");
  put_course("C1", "数学");
  std::string out = run_from(Screen::home, "3\nS9\n\n3\nS1\nC9\n\n3\nS1\nC1\n\n4\n\n5\n");
  const std::string choose_screen = banner + student_prompt;
  std::vector<std::string> screens;
  for (std::size_t at = out.find(choose_screen); at != std::string::npos;
       at = out.find(choose_screen, at + 1))
    screens.push_back(out.substr(at, out.find(cls, at) + cls.size() - at));
  ASSERT_EQ(screens.size(), 3u) << readable(out);
  EXPECT_EQ(screens[0], banner + student_prompt + no_student + paused + cls);
  EXPECT_EQ(screens[1], banner + student_prompt + course_prompt + no_course + paused + cls);
  EXPECT_EQ(screens[2], banner + student_prompt + course_prompt + recorded + paused + cls);
  std::string stats = statistics(1, 1, {{"S1", "张三", "C1", "数学"}}) + paused + cls;
  EXPECT_NE(out.find(cls + stats), std::string::npos) << readable(out);
  EXPECT_TRUE(out.ends_with(bye)) << readable(out);
  EXPECT_EQ(testing_support::tables().x(), 0);
  EXPECT_EQ(testing_support::tables().cou[0].people, 1);
}

}  // namespace
