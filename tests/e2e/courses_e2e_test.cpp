// The real program with piped input through every course screen: entry,
// lookups, the list, the edit and the removal, with course.txt as it is left
// on disk.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "expected_records.h"
#include "expected_texts.h"
#include "run_program.h"
#include "scripted_session.h"
#include "typed_sessions.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramDir;
using testing_support::ProgramRun;
using testing_support::readable;

using namespace expected;

// A script and the transcript it should give, built up together.
struct Session {
  // What will be piped to the program. Every step must extend input and expected together, and
  // each helper starts from the screen its comment names; called from another screen, it would
  // send answers to the wrong menu.
  std::string input;
  std::string expected = start + home_menu;

  // From the main menu: the courses typed in one entry visit, back home.
  Session& enter_courses(const std::vector<Course>& courses) {
    // The transcript below needs only the number of courses, since piped input is not echoed.
    std::vector<std::string> lines;
    for (const Course& c : courses) lines.push_back(joined(c, ' '));
    input += entry_typed("2", lines);
    expected += entry_shown(course_menu, course_titles_line, courses.size()) + home_menu;
    return *this;
  }

  // From the main menu: students that differ in their numbers alone, back
  // home.
  Session& enter_students(const std::vector<std::string>& ids) {
    std::vector<std::string> lines;
    for (const std::string& id : ids) {
      // A copy of zhang with a new number. The ids must differ, as a number already in the table
      // is refused and the transcript would no longer match.
      Student s = zhang;
      s[0] = id;
      lines.push_back(joined(s, ' '));
    }
    input += entry_typed("1", lines);
    expected += entry_shown(student_menu, student_titles_line, ids.size()) + home_menu;
    return *this;
  }

  // From the main menu: one selection recorded, back home.
  Session& choose(const std::string& student, const std::string& course) {
    // The last, empty line answers the pause after the success message. Both keys must already be
    // in the tables, or the program prints a different message.
    input += "3\n" + student + "\n" + course + "\n\n";
    expected += cls + banner + student_prompt + course_prompt + recorded + paused + cls + home_menu;
    return *this;
  }

  // From the main menu to the course menu.
  Session& course_menu_from_home() {
    input += "2\n";
    expected += cls + course_menu;
    return *this;
  }

  // From the course menu: the list of these rows, then one list choice.
  Session& list(const std::vector<std::pair<Course, int>>& rows, const std::string& answer) {
    // The answer brings its own line end: 1 edits, 2 removes, 3 goes back. What the program prints
    // after it depends on the choice, so the caller adds that to expected.
    input += "3\n" + answer;
    expected += cls + cls + course_block_header + rule_61;
    for (const auto& [c, people] : rows) expected += row7(c, people);
    expected += list_menu;
    return *this;
  }

  // From the course menu: home, then the end of the run.
  ProgramRun quit(const ProgramDir& dir) {
    // Usable only from the course menu, where 4 leads home; a session that stands elsewhere calls
    // dir.run itself.
    input += "4\n5\n";
    expected += cls + home_menu + bye_and_reset;
    return dir.run(input);
  }
};

// Compares the output byte for byte, clears included, and shows both sides in readable form when
// they differ.
void expect_transcript(const ProgramRun& run, const Session& s) {
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, s.expected) << "got:\n"
                                 << readable(run.out) << "\nexpected:\n"
                                 << readable(s.expected);
}

TEST(CoursesProgram, EntryThenTheListWithCountsAndBack) {
  ProgramDir dir;
  Session s;
  s.enter_courses({math, english}).course_menu_from_home().list({{math, 0}, {english, 0}}, "3\n");
  // The answer 3 leaves the list for the course menu, which list() does not add.
  s.expected += cls + course_menu;
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
  EXPECT_EQ(dir.file("course.txt"), file_of({{math, 0}, {english, 0}}))
      << readable(dir.file("course.txt"));
}

TEST(CoursesProgram, EntryRefusesAUsedCodeAndAnOverLongValue) {
  ProgramDir dir;
  Session s;
  // The second record has a used code and a name of 7 characters, 14 bytes in GBK where 8 are
  // allowed. The name is refused first, so one more word is typed to bring the record back to six
  // values; only then is the code refused. English follows at once, with no question in between.
  s.input += "2\n1\n" + typed(math) + "y\n" + "MA101 计算机科学导论 选修 32 2 2025春\n计算机\n" +
      typed(english) + "n\n";
  s.expected += cls + course_menu + cls + course_titles_line + entry_question +
      too_long("名称", 8) + course_duplicate_line + entry_question + cls + home_menu;
  s.course_menu_from_home();
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
  EXPECT_EQ(dir.file("course.txt"), file_of({{math, 0}, {english, 0}}));
}

TEST(CoursesProgram, LookupsFoundAndNotFound) {
  ProgramDir dir;
  Session s;
  s.enter_courses({math, english}).course_menu_from_home();
  s.input += "2\n1\nEN201\n\n";
  s.expected += cls + cls + course_search_menu + cls + course_id_lookup_prompt + cls + found +
      course_block_header + rule_65 + row7(english, 0) + paused + cls + course_menu;
  // Codes match exactly: en201 does not find EN201.
  s.input += "2\n1\nen201\n\n";
  s.expected += cls + cls + course_search_menu + cls + course_id_lookup_prompt + cls +
      no_such_course_id_line + paused + cls + course_menu;
  s.input += "2\n2\n高等数学\n\n";
  // The lookup by name draws a shorter rule than the lookup by code, 57 against 65.
  s.expected += cls + cls + course_search_menu + cls + course_name_lookup_prompt + cls + found +
      course_block_header + rule_57 + row7(math, 0) + paused + cls + course_menu;
  // The beginning of a name is not enough to find 高等数学.
  s.input += "2\n2\n高等\n\n";
  s.expected += cls + cls + course_search_menu + cls + course_name_lookup_prompt + cls +
      no_such_course_name + paused + cls + course_menu;
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
}

// Two students, three courses, three selections: S1 and S2 take AR301, S1
// takes EN201.
Session with_selections() {
  // The courses stand at positions 0, 1 and 2 with counts 0, 1 and 2, which the tests below rely
  // on.
  Session s;
  s.enter_students({"S1", "S2"}).enter_courses({math, english, art});
  s.choose("S1", "AR301").choose("S2", "AR301").choose("S1", "EN201");
  return s;
}

TEST(CoursesProgram, ChoosingRewritesNothingSoTheFileLagsBehind) {
  ProgramDir dir;
  Session s = with_selections();
  s.course_menu_from_home();
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
  // The table counts 1 for English and 2 for art by now, but the file still has the zeros written
  // at entry.
  EXPECT_EQ(dir.file("course.txt"), file_of({{math, 0}, {english, 0}, {art, 0}}));
}

TEST(CoursesProgram, EditingShowsSixColumnsAndKeepsTheCounts) {
  ProgramDir dir;
  Session s = with_selections();
  s.course_menu_from_home().list({{math, 0}, {english, 1}, {art, 2}}, "1\n");
  const Course changed = {"EN202", "英语", "选修", "32", "2", "2025秋"};
  // MA101 belongs to another course, so the code alone is asked for again. The five other values
  // of that line are kept and EN202 completes them.
  s.input += "EN201\nMA101 英语 选修 32 2 2025秋\nEN202\n\n";
  s.expected += course_key_prompt + cls + course_edit_block_header + rule_61 + row6(english) +
      before_change + course_key_in_use + cls + done_line + paused + cls + course_menu;
  s.list({{math, 0}, {changed, 1}, {art, 2}}, "3\n");
  s.expected += cls + course_menu;
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
  // The edit rewrites the whole file, so the counts of the courses that were not edited catch up
  // as well.
  EXPECT_EQ(dir.file("course.txt"), file_of({{math, 0}, {changed, 1}, {art, 2}}))
      << readable(dir.file("course.txt"));
}

TEST(CoursesProgram, RemovingTheFirstCourseMovesTheOthersWithTheirSelections) {
  ProgramDir dir;
  // Removing position 0 moves English from 1 to 0 and art from 2 to 1. If the selections did not
  // follow, the one for EN201 would now name AR301.
  Session s = with_selections();
  s.course_menu_from_home().list({{math, 0}, {english, 1}, {art, 2}}, "2\n");
  s.input += "MA101\n\n";
  // Two clears come before the done line while courses remain; removing the only course gives one.
  s.expected += course_key_prompt + cls + cls + done_line + paused + cls + course_menu;
  s.list({{english, 1}, {art, 2}}, "3\n");
  s.expected += cls + course_menu;
  // The statistics screen still pairs every selection with its course.
  s.input += "4\n4\n\n";
  // The exact text ends at the banner of the statistics; the rest of the output is searched for
  // the codes instead.
  s.expected += cls + home_menu + cls + banner;
  ProgramRun run = dir.run(s.input + "5\n");
  ASSERT_EQ(run.exit_status, 0);
  // substr throws when it starts past the end, so output that is too short has to stop the test
  // here.
  ASSERT_GE(run.out.size(), s.expected.size());
  EXPECT_EQ(run.out.substr(0, s.expected.size()), s.expected) << readable(run.out);
  std::string statistics = run.out.substr(s.expected.size());
  EXPECT_EQ(dir.file("course.txt"), file_of({{english, 1}, {art, 2}}));
  // Each remaining selection names its own course: AR301 twice, EN201 once.
  auto count = [&](const std::string& word) {
    // Counts every place where the word occurs in the statistics and what follows them.
    int n = 0;
    for (std::size_t at = statistics.find(word); at != std::string::npos;
         at = statistics.find(word, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("AR301"), 2) << readable(statistics);
  EXPECT_EQ(count("EN201"), 1) << readable(statistics);
  EXPECT_EQ(count("MA101"), 0) << readable(statistics);
}

TEST(CoursesProgram, RemovingTheOnlyCourseClearsOnceAndLeavesTheHeader) {
  ProgramDir dir;
  Session s;
  // Both selections point at the course about to be removed, so the removal has to cope with
  // selections that lose their course.
  s.enter_students({"S1", "S2"}).enter_courses({art}).choose("S1", "AR301").choose("S2", "AR301");
  s.course_menu_from_home().list({{art, 2}}, "2\n");
  s.input += "AR301\n\n";
  s.expected += course_key_prompt + cls + done_line + paused + cls + course_menu;
  // With no course left, the list choice gives a message and a pause instead of rows and a menu,
  // so list() cannot be used.
  s.input += "3\n\n";
  s.expected += cls + nothing_entered_line + paused + cls + course_menu;
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
  EXPECT_EQ(dir.file("course.txt"), course_file_header);
}

TEST(CoursesProgram, AnUnknownCodeOnTheEditAndRemovalScreens) {
  ProgramDir dir;
  Session s;
  s.enter_courses({math}).course_menu_from_home();
  for (const char* choice : {"1\n", "2\n"}) {
    s.list({{math, 0}}, choice);
    // MA1011 begins with the existing code MA101 and must still count as unknown. Both screens
    // answer alike and return to the course menu, where the next round starts.
    s.input += "MA1011\n\n";
    s.expected +=
        course_key_prompt + std::string(course_key_missing_line) + paused + cls + course_menu;
  }
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
  EXPECT_EQ(dir.file("course.txt"), file_of({{math, 0}}));
}

TEST(CoursesProgram, AnEntryFileThatCannotBeOpenedLeadsToTheCourseMenu) {
  ProgramDir dir;
  // A directory of that name cannot be opened for writing, whatever rights the user running the
  // test has.
  fs::create_directory(fs::path(dir.path()) / "course.txt");
  Session s;
  s.input += "2\n1\n\n";
  // The failure shows before any titles or values. It leads back to the course menu, while the
  // student table names the main menu for this case.
  s.expected += cls + course_menu + cls + entry_open_failed + paused + cls + course_menu;
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
}

TEST(CoursesProgram, WriteFailuresAreShownAndPausedOn) {
  ProgramDir dir;
  // /dev/full can be opened but refuses every write, so the failure comes from the write and not
  // from the open.
  fs::create_symlink("/dev/full", fs::path(dir.path()) / "course.txt");
  Session s;
  // Two saves fail, one after the record and one when the entry is left with n. Each has a pause,
  // answered by an empty line.
  s.input += "2\n1\n" + typed(math) + "\nn\n\n";
  s.expected += cls + course_menu + cls + course_titles_line + write_failed_line + paused +
      entry_question + write_failed_line + paused + cls + home_menu;
  ProgramRun run = dir.run(s.input + "5\n");
  s.expected += bye_and_reset;
  expect_transcript(run, s);
}

TEST(CoursesProgram, TheEleventhCourseIsRefused) {
  ProgramDir dir;
  std::vector<Course> ten;
  std::vector<std::pair<Course, int>> lines;
  for (int n = 0; n < 10; ++n) {
    // Each code is different, so that the capacity, 10 by default, is the only reason for a
    // refusal.
    ten.push_back(
        {"K" + std::to_string(n), "课程" + std::to_string(n), "必修", "16", "1", "2024春"});
    lines.emplace_back(ten.back(), 0);
  }
  Session s;
  s.input += "2\n1\n";
  s.expected += cls + course_menu + cls + course_titles_line;
  for (const Course& c : ten) {
    s.input += typed(c) + "y\n";
    s.expected += entry_question;
  }
  // The tenth y meets a full table, so the refusal comes before any value of an eleventh course is
  // read. The empty line answers its pause.
  s.input += "\n";
  s.expected += course_table_full_line + paused + cls + home_menu;
  s.course_menu_from_home();
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
  EXPECT_EQ(dir.file("course.txt"), file_of(lines));
}

TEST(CoursesProgram, EndOfInputInsideARecordKeepsWhatWasAccepted) {
  ProgramDir dir;
  // The earlier run's line goes only if the accepted course is saved by a
  // rewrite, not merely appended.
  dir.write_file("course.txt", file_of({{art, 4}}));
  // The input stops after three of the six values. The unfinished course is dropped, and the run
  // ends with status 0 and the colour reset, without a farewell.
  ProgramRun run = dir.run("2\n1\n" + typed(math) + "y\nEN201 大学英语 必修");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(
      run.out,
      start + home_menu + cls + course_menu + cls + course_titles_line + entry_question + reset)
      << readable(run.out);
  EXPECT_EQ(dir.file("course.txt"), file_of({{math, 0}}));
}

TEST(CoursesProgram, EndOfInputInsideTheEditLeavesTheCourseAndTheFile) {
  ProgramDir dir;
  Session s;
  s.enter_courses({math}).course_menu_from_home().list({{math, 0}}, "1\n");
  // Only two of the six new values arrive. The edit takes effect as a whole or not at all, so
  // MA101 keeps its old values and no done line appears.
  s.input += "MA101\nMA102 线性代数";
  s.expected += course_key_prompt + cls + course_edit_block_header + rule_61 + row6(math) +
      before_change + reset;
  ProgramRun run = dir.run(s.input);
  expect_transcript(run, s);
  EXPECT_EQ(dir.file("course.txt"), file_of({{math, 0}}));
}

TEST(CoursesProgram, ATypoAtTheSearchModeShowsItAgainAfterOneClear) {
  ProgramDir dir;
  Session s;
  s.enter_courses({math}).course_menu_from_home();
  // 7 is no choice and abc is no number. Each costs one redraw of the menu, abc as a whole and not
  // once per letter, and the 1 after them still works.
  s.input += "2\n7\nabc\n1\nMA101\n\n";
  s.expected += cls + cls + course_search_menu + cls + course_search_menu + cls +
      course_search_menu + cls + course_id_lookup_prompt + cls + found + course_block_header +
      rule_65 + row7(math, 0) + paused + cls + course_menu;
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
}

TEST(CoursesProgram, AnEarlierRunsFileIsCutToTheTable) {
  ProgramDir dir;
  // The old file has more lines than the new table, so anything left of it after the save would
  // show in the comparison.
  dir.write_file("course.txt", file_of({{english, 3}, {art, 1}}));
  Session s;
  s.enter_courses({math}).course_menu_from_home();
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
  EXPECT_EQ(dir.file("course.txt"), file_of({{math, 0}}));
}

}  // namespace
