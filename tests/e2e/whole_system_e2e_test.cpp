// Whole sessions through the real program: students and courses entered,
// courses chosen, records edited and removed, and the statistics screen and
// the export files after each step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_records.h"
#include "expected_texts.h"
#include "run_program.h"
#include "scripted_session.h"
#include "typed_sessions.h"

namespace {

using testing_support::ProgramDir;
using testing_support::ProgramRun;
using testing_support::readable;

using namespace expected;

// --- What a user types -----------------------------------------------------

// Entry of several records, one line each, answering y between them.
std::string enter_students(const std::vector<Student>& students) {
  std::vector<std::string> lines;
  for (const Student& s : students) lines.push_back(joined(s, ' '));
  return entry_typed("1", lines);
}
std::string enter_courses(const std::vector<Course>& courses) {
  std::vector<std::string> lines;
  for (const Course& c : courses) lines.push_back(joined(c, ' '));
  return entry_typed("2", lines);
}
std::string statistics_screen() { return "4\n\n"; }
// The list, answer 1 or 2, the key, (new values,) the pause, back home.
std::string edit_student(const std::string& id, const Student& values) {
  return "1\n3\n1\n" + id + "\n" + typed(values) + "\n4\n";
}
std::string remove_student(const std::string& id) { return "1\n3\n2\n" + id + "\n\n4\n"; }
std::string edit_course(const std::string& id, const Course& values) {
  return "2\n3\n1\n" + id + "\n" + typed(values) + "\n4\n";
}
std::string remove_course(const std::string& id) { return "2\n3\n2\n" + id + "\n\n4\n"; }
std::string list_courses() { return "2\n3\n3\n4\n"; }
const std::string quit = "5\n";

// --- What the program shows ------------------------------------------------

// The statistics screen up to and including its pause.
std::string paused_statistics(int students, int courses, const std::vector<Shown>& blocks) {
  return expected::statistics(students, courses, blocks) + paused;
}

// Every piece of `out` that starts with `opening` and runs up to and
// including the next `closing`, in order.
std::vector<std::string> pieces(const std::string& out, const std::string& opening,
                                const std::string& closing) {
  std::vector<std::string> found;
  for (std::size_t at = out.find(opening); at != std::string::npos;
       at = out.find(opening, at + 1)) {
    std::size_t end = out.find(closing, at + opening.size());
    found.push_back(
        out.substr(at, end == std::string::npos ? std::string::npos : end + closing.size() - at));
  }
  return found;
}

std::vector<std::string> statistics_screens(const std::string& out) {
  return pieces(out, statistics_opening, paused);
}

// The selection screens, each up to its pause.
std::vector<std::string> choose_screens(const std::string& out) {
  return pieces(out, banner + student_prompt, paused);
}

std::string readable_all(const std::vector<std::string>& screens) {
  std::string out;
  for (const std::string& s : screens) out += readable(s) + "\n----\n";
  return out;
}

const std::vector<Student> three_students = {s1_zhang, s2_li, s3_wang};
const std::vector<Course> three_courses = {c1_math, c2_english, c3_physics};
// What the edits of the session below make of S2 and C1.
const Student t2_zhao = {"T2", "赵六", "女", "20", "数学系", "二班", "1002"};
const Course k1_math = {"K1", "高数", "必修", "64", "4", "秋"};

// ---------------------------------------------------------------------------

TEST(WholeSystem, FirstSelectionByteForByte) {
  ProgramDir dir;
  ProgramRun run =
      dir.run(enter_students({three_students[0]}) + enter_courses({three_courses[0]}) +
              statistics_screen() + choice_typed("S1", "C1") + statistics_screen() + quit);
  EXPECT_EQ(run.exit_status, 0);
  // Laid out by hand: one screen or step a line.
  // clang-format off
  const std::string expected =
      start + home_menu + cls +
      student_menu + cls + student_titles_line + entry_question + cls +
      home_menu + cls +
      course_menu + cls + course_titles_line + entry_question + cls +
      home_menu + cls + paused_statistics(1, 1, {}) + cls +
      home_menu + cls + banner + student_prompt + course_prompt + recorded + paused + cls +
      home_menu + cls + paused_statistics(1, 1, {shown(s1_zhang, c1_math)}) + cls +
      home_menu + bye_and_reset;
  // clang-format on
  EXPECT_EQ(run.out, expected) << readable(run.out);
  // The selection rewrote nothing: the count in course.txt is still 0.
  EXPECT_EQ(dir.file("course.txt"), file_of({{c1_math, 0}}));
  EXPECT_EQ(dir.file("student.txt"), file_of({s1_zhang}));
}

TEST(WholeSystem, NothingToChooseFrom) {
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> choose;
    std::string statistics;
  };
  const Case cases[] = {
      {"empty tables",
       choice_typed("S1", "C1") + statistics_screen() + quit,
       {banner + student_prompt + no_student + paused},
       paused_statistics(0, 0, {})},
      {"students but no courses",
       enter_students({three_students[0], three_students[1]}) + choice_typed("S2", "C1") +
           statistics_screen() + quit,
       {banner + student_prompt + course_prompt + no_course + paused},
       paused_statistics(2, 0, {})},
  };
  for (const Case& c : cases) {
    ProgramDir dir;
    ProgramRun run = dir.run(c.input);
    EXPECT_EQ(run.exit_status, 0) << c.what;
    EXPECT_EQ(choose_screens(run.out), c.choose) << c.what << "\n" << readable(run.out);
    EXPECT_EQ(statistics_screens(run.out), std::vector<std::string>{c.statistics})
        << c.what << "\n"
        << readable(run.out);
    EXPECT_TRUE(run.out.ends_with(cls + home_menu + bye_and_reset)) << c.what << "\n"
                                                                    << readable(run.out);
  }
  // Without students the code is never asked for: the C1 line was the
  // pause's key, and the statistics came next.
  ProgramDir dir;
  ProgramRun run = dir.run(choice_typed("S1", "C1") + statistics_screen() + quit);
  EXPECT_EQ(run.out,
            start + home_menu + cls + banner + student_prompt + no_student + paused + cls +
                home_menu + cls + paused_statistics(0, 0, {}) + cls + home_menu + bye_and_reset)
      << readable(run.out);
  EXPECT_EQ(run.out.find(course_prompt), std::string::npos);
}

// One term: choices, misses, edits of a student and a course, removals of
// a student and a course that have selections, and a choice after them.
TEST(WholeSystem, StatisticsFollowEveryChangeOfTheTables) {
  ProgramDir dir;
  // Laid out by hand: one screen or step a line.
  // clang-format off
  ProgramRun run = dir.run(
      enter_students(three_students) + enter_courses(three_courses) + statistics_screen() +
      choice_typed("S1", "C1") + choice_typed("s1", "C1") + choice_typed("S2", "C1") + choice_typed("S3", "C2") +
      choice_typed("S1", "c3") + choice_typed("S1", "C3") + choice_typed("S3", "C1") + choice_typed("S", "C1") +
      statistics_screen() +
      edit_student("S2", t2_zhao) + edit_course("C1", k1_math) +
      statistics_screen() +
      remove_student("S1") + statistics_screen() +
      remove_course("K1") + statistics_screen() +
      choice_typed("T2", "C3") + choice_typed("S1", "C3") + choice_typed("T2", "K1") + statistics_screen() + quit);
  // clang-format on
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(run.out.ends_with(cls + home_menu + bye_and_reset)) << readable(run.out);

  const std::string chosen = banner + student_prompt + course_prompt + recorded + paused;
  const std::string unknown_student = banner + student_prompt + no_student + paused;
  const std::string unknown_course = banner + student_prompt + course_prompt + no_course + paused;
  const std::vector<std::string> expected_choose = {
      chosen,
      unknown_student,
      chosen,
      chosen,
      unknown_course,
      chosen,
      chosen,
      unknown_student,
      // after the removals: S1 and K1 are gone
      chosen,
      unknown_student,
      unknown_course,
  };
  EXPECT_EQ(choose_screens(run.out), expected_choose) << readable_all(choose_screens(run.out));

  const Shown s1_c1 = shown(s1_zhang, c1_math), s2_c1 = shown(s2_li, c1_math),
              s3_c2 = shown(s3_wang, c2_english), s1_c3 = shown(s1_zhang, c3_physics),
              s3_c1 = shown(s3_wang, c1_math);
  const Shown s1_k1 = shown(s1_zhang, k1_math), t2_k1 = shown(t2_zhao, k1_math),
              s3_k1 = shown(s3_wang, k1_math), t2_c3 = shown(t2_zhao, c3_physics);
  const std::vector<std::string> expected_statistics = {
      paused_statistics(3, 3, {}),
      paused_statistics(3, 3, {s1_c1, s2_c1, s3_c2, s1_c3, s3_c1}),
      // edited in place: the same selections show the new number, code and names
      paused_statistics(3, 3, {s1_k1, t2_k1, s3_c2, s1_c3, s3_k1}),
      // S1 and its two selections gone: the rest numbered from 1 again
      paused_statistics(2, 3, {t2_k1, s3_c2, s3_k1}),
      // K1 and its two selections gone
      paused_statistics(2, 2, {s3_c2}),
      // the records that moved down are chosen at their new positions
      paused_statistics(2, 2, {s3_c2, t2_c3}),
  };
  std::vector<std::string> shown = statistics_screens(run.out);
  ASSERT_EQ(shown.size(), expected_statistics.size()) << readable_all(shown);
  for (std::size_t n = 0; n < shown.size(); ++n)
    EXPECT_EQ(shown[n], expected_statistics[n]) << "statistics screen " << n << "\nexpected:\n"
                                                << readable(expected_statistics[n]) << "\nshown:\n"
                                                << readable(shown[n]);

  EXPECT_EQ(dir.file("student.txt"), file_of({t2_zhao, s3_wang}));
  // Last rewritten when K1 was removed: C3 had lost S1's selection then, and
  // T2's later choice of it is not in the file yet.
  EXPECT_EQ(dir.file("course.txt"), file_of({{c2_english, 1}, {c3_physics, 0}}));
}

// A student or a course that nobody chose leaves every selection in place,
// but the selections of the records behind it must follow them down.
TEST(WholeSystem, RemovingRecordsWithoutSelectionsRenumbersTheOthers) {
  ProgramDir dir;
  ProgramRun run = dir.run(
      enter_students(three_students) + enter_courses(three_courses) + choice_typed("S2", "C2") +
      choice_typed("S3", "C3") + remove_student("S1") + statistics_screen() + remove_course("C1") +
      statistics_screen() + choice_typed("S3", "C2") + statistics_screen() + quit);
  EXPECT_EQ(run.exit_status, 0);
  const Shown s2_c2 = shown(s2_li, c2_english), s3_c3 = shown(s3_wang, c3_physics),
              s3_c2 = shown(s3_wang, c2_english);
  const std::vector<std::string> expected = {
      paused_statistics(2, 3, {s2_c2, s3_c3}),
      paused_statistics(2, 2, {s2_c2, s3_c3}),
      paused_statistics(2, 2, {s2_c2, s3_c3, s3_c2}),
  };
  std::vector<std::string> shown = statistics_screens(run.out);
  ASSERT_EQ(shown.size(), expected.size()) << readable_all(shown);
  for (std::size_t n = 0; n < shown.size(); ++n)
    EXPECT_EQ(shown[n], expected[n]) << "statistics screen " << n << "\nexpected:\n"
                                     << readable(expected[n]) << "\nshown:\n"
                                     << readable(shown[n]);
  // C1's removal rewrote course.txt with the counts of that moment.
  EXPECT_EQ(dir.file("course.txt"), file_of({{c2_english, 1}, {c3_physics, 1}}));
}

// The last student or the last course goes with all its selections, and
// choosing finds nothing to choose afterwards.
TEST(WholeSystem, RemovingTheOnlyRecordTakesEverySelection) {
  const std::string chosen_twice = enter_students({three_students[0]}) +
      enter_courses({three_courses[0]}) + choice_typed("S1", "C1") + choice_typed("S1", "C1");
  struct Case {
    const char* what;
    std::string removal;
    std::string statistics;
    std::string choose_screen;
    std::string student_file, course_file;
  };
  const Case cases[] = {
      {"the only student", remove_student("S1"), paused_statistics(0, 1, {}),
       banner + student_prompt + no_student + paused, student_file_header, file_of({{c1_math, 0}})},
      {"the only course", remove_course("C1"), paused_statistics(1, 0, {}),
       banner + student_prompt + course_prompt + no_course + paused, file_of({s1_zhang}),
       course_file_header},
  };
  for (const Case& c : cases) {
    ProgramDir dir;
    ProgramRun run = dir.run(chosen_twice + c.removal + statistics_screen() +
                             choice_typed("S1", "C1") + statistics_screen() + quit);
    EXPECT_EQ(run.exit_status, 0) << c.what;
    EXPECT_EQ(statistics_screens(run.out), (std::vector<std::string>{c.statistics, c.statistics}))
        << c.what << "\n"
        << readable(run.out);
    std::vector<std::string> screens = choose_screens(run.out);
    ASSERT_EQ(screens.size(), 3u) << c.what;
    EXPECT_EQ(screens[2], c.choose_screen) << c.what << "\n" << readable(screens[2]);
    EXPECT_EQ(dir.file("student.txt"), c.student_file) << c.what;
    EXPECT_EQ(dir.file("course.txt"), c.course_file) << c.what;
  }
}

// The selection screen and the removal of a student change the counts
// without rewriting course.txt; the next course edit brings it up to date.
// Each step is seen in a run of its own that ends right after it.
TEST(WholeSystem, CourseFileCountsLagUntilTheNextCourseRewrite) {
  const std::string entered = enter_students({three_students[0], three_students[1]}) +
      enter_courses({three_courses[0], three_courses[1]});
  const std::string after_choosing =
      entered + choice_typed("S1", "C1") + choice_typed("S2", "C1") + choice_typed("S1", "C2");
  const std::string after_rewrite = after_choosing + edit_course("C2", c2_english);
  const std::string after_removal = after_rewrite + remove_student("S1") + list_courses();
  const std::string after_second_rewrite = after_removal + edit_course("C1", c1_math);

  auto course_file = [](int c1, int c2) { return file_of({{c1_math, c1}, {c2_english, c2}}); };
  struct Step {
    const char* what;
    std::string input;
    std::string course_file;
  };
  const Step steps[] = {
      {"entered", entered, course_file(0, 0)},
      {"three selections made", after_choosing, course_file(0, 0)},
      {"a course edited", after_rewrite, course_file(2, 1)},
      {"a student with two selections removed", after_removal, course_file(2, 1)},
      {"another course edited", after_second_rewrite, course_file(1, 0)},
  };
  for (const Step& s : steps) {
    ProgramDir dir;
    ProgramRun run = dir.run(s.input + statistics_screen() + quit);
    EXPECT_EQ(run.exit_status, 0) << s.what;
    EXPECT_EQ(dir.file("course.txt"), s.course_file) << s.what << "\n"
                                                     << readable(dir.file("course.txt"));
  }

  // In the run that removed the student, the table was ahead of the file:
  // the course list and the statistics show one selection, of C1 by S2.
  ProgramDir dir;
  ProgramRun run = dir.run(after_removal + statistics_screen() + quit);
  EXPECT_NE(run.out.find(row7(c1_math, 1)), std::string::npos) << readable(run.out);
  EXPECT_NE(run.out.find(row7(c2_english, 0)), std::string::npos) << readable(run.out);
  EXPECT_EQ(statistics_screens(run.out),
            std::vector<std::string>{paused_statistics(1, 2, {shown(s2_li, c1_math)})})
      << readable(run.out);
}

TEST(WholeSystem, TheEleventhSelectionIsRefused) {
  std::string input = enter_students({three_students[0]}) + enter_courses({three_courses[0]});
  for (int n = 0; n < 11; ++n) input += choice_typed("S1", "C1");
  ProgramDir dir;
  ProgramRun run = dir.run(input + statistics_screen() + list_courses() + quit);
  EXPECT_EQ(run.exit_status, 0);

  const std::string chosen = banner + student_prompt + course_prompt + recorded + paused;
  EXPECT_EQ(choose_screens(run.out), std::vector<std::string>(10, chosen))
      << readable_all(choose_screens(run.out));
  // No number is asked for: the pause takes the S1 line as its key, and
  // the main menu meets the C1 line, no number, and is shown again.
  const std::string refused = banner + selections_full + paused;
  EXPECT_EQ(pieces(run.out, refused, cls + home_menu + cls + home_menu),
            std::vector<std::string>{refused + cls + home_menu + cls + home_menu})
      << readable(run.out);

  std::vector<Shown> blocks(10, shown(s1_zhang, c1_math));
  EXPECT_EQ(statistics_screens(run.out), std::vector<std::string>{paused_statistics(1, 1, blocks)})
      << readable(run.out);
  EXPECT_NE(run.out.find(row7(c1_math, 10)), std::string::npos) << readable(run.out);
}

TEST(WholeSystem, EndOfInputAtTheCourseCodeEndsTheRun) {
  ProgramDir dir;
  const std::string entered =
      enter_students({three_students[0]}) + enter_courses({three_courses[0]});
  for (const std::string& last : {std::string("S1\n"), std::string("S1 C1\n"), std::string("S1")}) {
    ProgramRun run = dir.run(entered + "3\n" + last);
    EXPECT_EQ(run.exit_status, 0) << last;
    EXPECT_TRUE(run.out.ends_with(cls + banner + student_prompt + course_prompt + reset))
        << readable(run.out);
    EXPECT_EQ(dir.file("course.txt"), file_of({{c1_math, 0}}));
  }
}

}  // namespace
