// The course screens in process: entry, the rewrite of course.txt, the
// lookups, the list, the edit and the removal. Output is compared byte for
// byte; the tables, the selections and the file are looked at directly.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/script_console.h"
#include "courses/course_screens.h"
#include "expected_records.h"
#include "expected_texts.h"
#include "files.h"
#include "invariants.h"
#include "menus/screen.h"
#include "records/tables.h"
#include "records/text_field.h"
#include "scripted_session.h"

namespace {

namespace fs = std::filesystem;
using menus::Screen;
using records::cou;
using records::j;
using records::sel;
using records::x;
using testing_support::readable;

using Pairs = std::vector<std::pair<int, int>>;  // (s, c) of each live selection

// --- What the screens print and write ---------------------------------------

// Texts that other test files expect as well.
using namespace expected;

// The texts only the course screens print.
const std::string duplicate = "该课程号已存在，请重新输入！\n";
// The ten in this text is the table's limit: slots 0 to 9, so j is 9 when it appears. The tests
// below fill the table by hand and expect exactly this line, so the text and the limit have to
// change together.
const std::string table_full = "课程记录已满（最多10条），无法继续录入！\n";

const std::string id_prompt = "\n输入课程号:";
const std::string name_prompt = "\n输入课程名:";
const std::string no_such_id = "没有此课程号！\n";
const std::string no_such_name = "没有此课程名！";

// Ends in a colon without a line break, because the replacement code is typed straight after it.
// It opens with a line break of its own, as too_long does, so two refusals in a row simply follow
// each other in the output.
const std::string key_in_use = "\n此课程号已存在，重新输入：";
const std::string key_missing = "\n此课程号不存在！\n";

// Builds the request for one over-long value. Entry and edit are both expected to print it, with
// the title naming the only column to be typed again; "名称", for instance, asks for the course name
// and leaves the other five values as typed.
std::string too_long(std::string_view title) {
  return "\n" + std::string(title) + "过长（最多8字节），请重新输入：";
}

// The order is that of the values in a Course, so one index serves both: field 1 picks the name
// out of math and "名称" out of this list. Reordering either one alone would make the over-long
// tests expect the wrong title.
const std::array<std::string_view, 6> column_titles = {"代码", "名称", "性质", "总学时", "学分",
                                                       "开课学期"};

// --- Courses -------------------------------------------------------------------

Course course_at(int p) {
  // The position is not compared with j. Tests use this to read a slot that no longer counts as a
  // record, such as slot 0 after the only course was removed and j fell to -1.
  const records::course_info& c = cou[p];
  // Same order as add_course stores them, so a course put in and read back compares equal to its
  // constant. The count is not part of a Course and has to be checked separately through people.
  return {std::string(records::text_of(c.course_ID)), std::string(records::text_of(c.course_name)),
          std::string(records::text_of(c.property)),  std::string(records::text_of(c.period)),
          std::string(records::text_of(c.credit)),    std::string(records::text_of(c.time))};
}

Pairs live_selections() {
  Pairs out;
  // x is the position of the last selection, not their number, hence the inclusive bound; at -1
  // the loop does not run and the list is empty. The pairs come out in table order, so a
  // comparison also checks that a removal kept the order.
  for (int a = 0; a <= x; ++a) out.emplace_back(sel[a].s, sel[a].c);
  return out;
}

// Fixture shared by all groups of tests here. Its helpers fill the tables in memory and leave
// course.txt alone, so a file that exists after a run was written by the screen under test, unless
// the test itself created one.
class CourseScreens : public testing_support::ScriptedSession {
 protected:
  // Puts a course straight into the next slot of cou.
  void add_course(const Course& c, int people = 0) {
    // j holds the last used position, so it is raised first: from -1 the first course goes to slot
    // 0. Nothing here checks for a full table; the largest use in these tests fills slots 0 to 9.
    j += 1;
    records::course_info& r = cou[j];
    records::store(r.course_ID, c[0]);
    records::store(r.course_name, c[1]);
    records::store(r.property, c[2]);
    records::store(r.period, c[3]);
    records::store(r.credit, c[4]);
    records::store(r.time, c[5]);
    // Written even when 0, since the slot may hold the count of an earlier course. A count passed
    // in has no selections behind it, so tests that also call expect_sound_tables leave it at 0
    // and let add_selection raise it.
    r.people = people;
  }

  // A student known only by its number, enough for selections to name it.
  void add_student(const std::string& id) {
    records::i += 1;
    // Only the number is stored; the other fields of the slot stay as they were, so such a student
    // suits tests that look at positions and numbers alone.
    records::store(records::stu[records::i].stu_ID, id);
  }

  // A selection of course c by student s, counted in the course's people.
  void add_selection(int s, int c) {
    x += 1;
    sel[x] = {s, c};
    // Keeps the rule that a course's people equals the number of selections naming it. Course c
    // must already be in the table, because a later add_course into that slot would overwrite the
    // count.
    cou[c].people += 1;
  }

  // Runs the screens from `first` on one script until the run reaches
  // `stop`, which is not run, or ends. Gives the screen reached.
  Screen run_until(Screen first, Screen stop, std::string_view input) {
    // The whole script is typed once, before the first screen runs, so whatever one screen leaves
    // unread is read by the next. The tests on discarded input depend on this: in "2XMA101" the
    // list takes the 2 and the removal reads the rest.
    type(input);
    Screen s = first;
    while (s != stop && s != Screen::end_of_run) s = menus::run_one_screen(s);
    return s;
  }

  // With a directory under that name, opening it for writing fails, even for a user whom file
  // permissions would not stop. It stays in place until a test removes it, so each later attempt
  // in the same test fails too.
  void make_course_file_a_directory() { fs::create_directory(fs::path(dir()) / "course.txt"); }
  // On Linux /dev/full can be opened, but a write to it fails as on a full disk. That reaches the
  // write failure, which has its own message, without first running into the open failure.
  void make_course_file_full() { fs::create_symlink("/dev/full", fs::path(dir()) / "course.txt"); }
  bool course_file_exists() const { return fs::exists(fs::path(dir()) / "course.txt"); }

  // Each broken rule becomes its own non-fatal failure, so one run lists all of them and the test
  // carries on. An empty list adds nothing.
  void expect_sound_tables() {
    for (const std::string& broken : testing_support::broken_invariants()) ADD_FAILURE() << broken;
  }
};

// A console that notes what course.txt holds each time a read needs a new
// line, so a test can see the file while the entry screen is still running.
class FileWatchingConsole : public console::ScriptConsole {
 public:
  using ScriptConsole::ScriptConsole;
  bool next_line(std::string& gbk_line) override {
    // Taken before the line is handed over, so an entry shows the bytes on disk while the screen
    // is still waiting. Text still held in a stream's buffer would be missing here. The path is
    // relative and means the file under dir() only while that is the working directory.
    seen.push_back(testing_support::read_bytes("course.txt"));
    return ScriptConsole::next_line(gbk_line);
  }
  std::vector<std::string> seen;
};

// Swaps course.txt for a directory when the n-th line is fetched, so that
// the file cannot be opened from then on.
class FileBreakingConsole : public console::ScriptConsole {
 public:
  FileBreakingConsole(std::string_view input, int at) : ScriptConsole(input), at_(at) {}
  bool next_line(std::string& gbk_line) override {
    // The count starts at 1 and is raised first, so the swap happens once, before line number at_
    // reaches the screen. With at_ 2, the screen has handled the first line with a working file
    // and gets the second with a broken one.
    if (++fetched_ == at_) {
      // The file has to go first, since a directory cannot be created under a name that is taken.
      fs::remove("course.txt");
      fs::create_directory("course.txt");
    }
    return ScriptConsole::next_line(gbk_line);
  }

 private:
  int at_;
  int fetched_ = 0;
};

// --- renew_cou -----------------------------------------------------------------

class RenewCou : public CourseScreens {};

TEST_F(RenewCou, AnEmptyTableLeavesTheHeaderLineAlone) {
  EXPECT_TRUE(courses::renew_cou());
  EXPECT_EQ(file("course.txt"), course_file_header);
  // The plain number guards the shared constant itself: the comparison above would still pass if
  // header and constant changed together, while this one would not. The 46 bytes include the line
  // end.
  EXPECT_EQ(file("course.txt").size(), 46u);
  EXPECT_EQ(output(), "");
}

TEST_F(RenewCou, EachCourseEndsWithTwoTabsAndItsCount) {
  add_course(math);
  add_course(english);
  for (const char* id : {"S1", "S2", "S3"}) add_student(id);
  for (int s = 0; s < 3; ++s) add_selection(s, 1);

  EXPECT_TRUE(courses::renew_cou());
  std::string bytes = file("course.txt");
  // Spelled out instead of built with file_of, so the tabs, the empty cell and the line ends are
  // fixed here without relying on the helper that most other tests compare with.
  EXPECT_EQ(bytes, std::string(course_file_header) +
                       "MA101\t高等数学\t必修\t64\t4\t2024春\t\t0\r\n"
                       "EN201\t大学英语\t必修\t48\t3\t2024秋\t\t3\r\n")
      << readable(bytes);

  // Split at its tabs, a record line has eight cells, the seventh empty,
  // against the header's seven.
  const std::size_t header_size = std::string_view(course_file_header).size();
  std::string line = bytes.substr(header_size, bytes.find("\r\n", header_size) - header_size);
  // Starts with one empty cell and gains one at each tab, so seven tabs give eight cells. The two
  // tabs in a row before the count leave cell 6 empty and put the count in cell 7.
  std::vector<std::string> cells{""};
  for (char ch : line) {
    if (ch == '\t') cells.emplace_back();
    else cells.back() += ch;
  }
  // Fatal on purpose of the indexing below: with fewer cells, reading cells 6 and 7 would run past
  // the end of the vector.
  ASSERT_EQ(cells.size(), 8u);
  EXPECT_EQ(cells[6], "");
  EXPECT_EQ(cells[7], "0");
}

// The old file says 4 for art and the table says 0; the result must show 0, so the counts come
// from memory and nothing is merged from disk. The expected file is also shorter than the old one,
// which fails if the file is overwritten without being cut.
TEST_F(RenewCou, AFileOfAnEarlierRunIsCutDownToTheTable) {
  write_file("course.txt", file_of({{math, 1}, {english, 0}, {art, 4}}) + "trailing junk");
  add_course(art, 0);
  EXPECT_TRUE(courses::renew_cou());
  EXPECT_EQ(file("course.txt"), file_of({{art, 0}}));
}

TEST_F(RenewCou, FailuresAreReportedAndPausedOnAndTheTableStays) {
  add_course(math, 0);
  make_course_file_a_directory();
  type("\n");
  // True although nothing was saved: the result tells whether input went on through the pause, not
  // whether the rewrite worked. A caller learns of a failed rewrite only from what is on the
  // screen.
  EXPECT_TRUE(courses::renew_cou());
  EXPECT_EQ(output(), open_failed_line + paused) << readable(output());
  EXPECT_EQ(j, 0);
  EXPECT_EQ(course_at(0), math);

  // The directory must make way first, because a symbolic link cannot be created under an existing
  // name. The second half then repeats the check with a file that opens but cannot be written.
  fs::remove(fs::path(dir()) / "course.txt");
  make_course_file_full();
  type("\n");
  EXPECT_TRUE(courses::renew_cou());
  EXPECT_EQ(output(), write_failed_line + paused) << readable(output());
  EXPECT_EQ(j, 0);
}

TEST_F(RenewCou, InputEndingDuringTheFailurePauseIsPassedOn) {
  make_course_file_a_directory();
  // An empty script has no key for the pause, so only the prompt appears, without the remainder
  // that paused expects after a key. The false result is what lets the calling screen end the run.
  type("");
  EXPECT_FALSE(courses::renew_cou());
  EXPECT_EQ(output(), open_failed_line + pause_prompt);
}

// --- input_cou -----------------------------------------------------------------

class InputCou : public CourseScreens {};

TEST_F(InputCou, OneCourseIntoAMissingFile) {
  EXPECT_EQ(run_one(Screen::input_cou, typed(math) + "n\n"), Screen::home);
  EXPECT_EQ(output(), course_titles_line + entry_question + cls) << readable(output());
  ASSERT_EQ(j, 0);
  EXPECT_EQ(course_at(0), math);
  EXPECT_EQ(cou[0].people, 0);
  EXPECT_EQ(file("course.txt"), file_of({{math, 0}}));
}

TEST_F(InputCou, TheWordsMaySpreadOverLinesAndYGoesOn) {
  // Spaces, tabs, line ends and an empty line all merely separate words, so six words over four
  // lines still make one course. The answer is then taken from the line after the sixth word.
  std::string input = "MA101\n高等数学   必修\t64\n\n4 2024春\ny\n" + typed(english) + "n\n";
  EXPECT_EQ(run_one(Screen::input_cou, input), Screen::home);
  EXPECT_EQ(output(), course_titles_line + entry_question + entry_question + cls)
      << readable(output());
  ASSERT_EQ(j, 1);
  EXPECT_EQ(course_at(0), math);
  EXPECT_EQ(course_at(1), english);
  EXPECT_EQ(file("course.txt"), file_of({{math, 0}, {english, 0}}));
  expect_sound_tables();
}

TEST_F(InputCou, OnlyALowerCaseYGoesOn) {
  // Only the first character of the answer counts. " y" begins with a space and so ends the entry,
  // just as the empty line does; the second course in the script must then remain unread, which
  // the single record in table and file shows.
  for (const char* answer : {"n\n", "Y\n", "1\n", "\n", " y\n"}) {
    records::reset_tables();
    fs::remove(fs::path(dir()) / "course.txt");
    EXPECT_EQ(run_one(Screen::input_cou, typed(math) + answer + typed(english) + "n\n"),
              Screen::home)
        << readable(answer);
    EXPECT_EQ(output(), course_titles_line + entry_question + cls) << readable(answer);
    EXPECT_EQ(j, 0) << readable(answer);
    EXPECT_EQ(file("course.txt"), file_of({{math, 0}})) << readable(answer);
  }
}

TEST_F(InputCou, TheRestOfAYesBecomesTheNextCode) {
  // The answer takes one character and leaves the others on the line. From "yes" the y goes on and
  // "es" is left as the first of the next six words, ahead of the name.
  EXPECT_EQ(run_one(Screen::input_cou, typed(math) + "yes 大学英语 必修 48 3 2024秋\nn\n"),
            Screen::home);
  EXPECT_EQ(output(), course_titles_line + entry_question + entry_question + cls)
      << readable(output());
  ASSERT_EQ(j, 1);
  EXPECT_EQ(course_at(1), (Course{"es", "大学英语", "必修", "48", "3", "2024秋"}));
}

TEST_F(InputCou, WordsAfterTheSixthAreDroppedBeforeTheAnswer) {
  // Taken for the answer, the space after 2024春 would end the entry; and
  // the y on that line must not count either.
  std::string input = joined(math, ' ') + " extra y\ny\n" + typed(english) + "n\n";
  EXPECT_EQ(run_one(Screen::input_cou, input), Screen::home);
  EXPECT_EQ(output(), course_titles_line + entry_question + entry_question + cls)
      << readable(output());
  ASSERT_EQ(j, 1);
  EXPECT_EQ(course_at(1), english);
}

TEST_F(InputCou, AUsedCodeAsksForAllSixValuesAgain) {
  add_course(math, 2);
  // The refused line differs from math in its other values, so any part of it that reached slot 0
  // would show. The refusal costs all six values: the next line supplies a complete course, not
  // just another code.
  std::string input = "MA101 线性代数 选修 32 2 2025秋\n" + typed(english) + "n\n";
  EXPECT_EQ(run_one(Screen::input_cou, input), Screen::home);
  EXPECT_EQ(output(), course_titles_line + duplicate + entry_question + cls) << readable(output());
  ASSERT_EQ(j, 1);
  EXPECT_EQ(course_at(0), math);
  EXPECT_EQ(cou[0].people, 2);
  EXPECT_EQ(course_at(1), english);
  EXPECT_EQ(file("course.txt"), file_of({{math, 2}, {english, 0}}));
}

TEST_F(InputCou, TheCheckStartsAgainAtTheFirstCourseAfterARefusal) {
  // The first refusal comes at position 1; the code typed next is that of
  // position 0, which that pass had already passed.
  add_course(math);
  add_course(english);
  std::string input = "EN201 a b c d e\nMA101 f g h i j\n" + typed(art) + "n\n";
  EXPECT_EQ(run_one(Screen::input_cou, input), Screen::home);
  EXPECT_EQ(output(), course_titles_line + duplicate + duplicate + entry_question + cls)
      << readable(output());
  ASSERT_EQ(j, 2);
  EXPECT_EQ(course_at(0), math);
  EXPECT_EQ(course_at(1), english);
  EXPECT_EQ(course_at(2), art);
}

TEST_F(InputCou, CodesAreComparedWholeAndCaseCounts) {
  add_course(math);
  // Three near misses of MA101: another case, its first four characters, and one character more.
  // Each must be accepted, which takes j from 0 to 3.
  std::string input = "ma101 a b c d e\ny\nMA10 a b c d e\ny\nMA1011 a b c d e\nn\n";
  EXPECT_EQ(run_one(Screen::input_cou, input), Screen::home);
  EXPECT_EQ(output(), course_titles_line + entry_question + entry_question + entry_question + cls)
      << readable(output());
  ASSERT_EQ(j, 3);
  EXPECT_EQ(course_at(1)[0], "ma101");
  EXPECT_EQ(course_at(2)[0], "MA10");
  EXPECT_EQ(course_at(3)[0], "MA1011");
}

TEST_F(InputCou, TheFileGetsItsHeaderOnceAndNewLinesAfterTheOldOnes) {
  struct Case {
    const char* what;
    bool exists;
    std::string before;   // course.txt when the screen opens
    std::string at_start; // when the first word is read
  };
  const std::string earlier =
      std::string(course_file_header) + "OLD1\t旧课\t必修\t1\t1\t2020春\t\t5\r\n";
  // A missing and an empty file both get the header before the first word is read. One with
  // content is left alone at that point, since a second header would otherwise land in its middle.
  const Case cases[] = {
      {"missing", false, "", course_file_header},
      {"empty", true, "", course_file_header},
      {"earlier run", true, earlier, earlier},
  };
  for (const Case& c : cases) {
    records::reset_tables();
    fs::remove(fs::path(dir()) / "course.txt");
    if (c.exists) write_file("course.txt", c.before);

    FileWatchingConsole watch(typed(math) + "y\n" + typed(english) + "n\n");
    console::use(watch);
    EXPECT_EQ(menus::run_one_screen(Screen::input_cou), Screen::home) << c.what;
    // Four lines were fetched: six words, the answer, six words, the answer.
    // Each record's line is on disk before its question is answered.
    const std::string first = "MA101\t高等数学\t必修\t64\t4\t2024春\t\t0\r\n";
    const std::string second = "EN201\t大学英语\t必修\t48\t3\t2024秋\t\t0\r\n";
    // One entry per fetched line. The first is the file before math is typed; the second and third
    // both hold math, as the answer y adds nothing; the fourth holds english too, before its
    // question is answered. Saving only on leaving the screen would make all four equal.
    const std::vector<std::string> expected = {c.at_start, c.at_start + first, c.at_start + first,
                                               c.at_start + first + second};
    EXPECT_EQ(watch.seen, expected) << c.what << "\n" << readable(watch.seen.back());
    // The rewrite at the end leaves only the current table.
    EXPECT_EQ(file("course.txt"), file_of({{math, 0}, {english, 0}})) << c.what;
  }
}

TEST_F(InputCou, ACourseInTheSlotOfARemovedCourseWithSelectionsStartsAtZero) {
  add_course(math);
  add_course(english);
  add_student("S1");
  add_student("S2");
  add_selection(0, 1);
  add_selection(1, 1);
  // The leading line break stands for the one character that the screen drops, which normally
  // follows the list's answer. Then come the code and an empty line as the key for the final
  // pause. The other edit and removal scripts are built the same way.
  ASSERT_EQ(run_one(Screen::delete_cou, "\nMA101\n\n"), Screen::cou_operate);
  ASSERT_EQ(j, 0);
  // Slot 1 still holds the moved course's bytes, its count included.
  ASSERT_EQ(cou[1].people, 2);

  EXPECT_EQ(run_one(Screen::input_cou, typed(art) + "n\n"), Screen::home);
  ASSERT_EQ(j, 1);
  // Entry has to set the count itself. Here art lands in slot 1, where the moved course left a 2;
  // without the reset art would be saved with two students and no selection naming it.
  EXPECT_EQ(cou[1].people, 0);
  EXPECT_EQ(cou[0].people, 2);
  EXPECT_EQ(file("course.txt"), file_of({{english, 2}, {art, 0}}));
  expect_sound_tables();
}

TEST_F(InputCou, TheCodeOfARemovedCourseIsFreeAgain) {
  // Slot 0 still holds MA101 after the removal; it is no record and must
  // not refuse the code.
  add_course(math);
  ASSERT_EQ(run_one(Screen::delete_cou, "\nMA101\n\n"), Screen::cou_operate);
  // With j at -1 no slot counts as a record, so the search for a used code must look at none,
  // whatever bytes slot 0 still holds.
  ASSERT_EQ(j, -1);
  ASSERT_EQ(course_at(0), math);

  EXPECT_EQ(run_one(Screen::input_cou, typed(math) + "n\n"), Screen::home);
  EXPECT_EQ(output(), course_titles_line + entry_question + cls) << readable(output());
  EXPECT_EQ(j, 0);
  EXPECT_EQ(file("course.txt"), file_of({{math, 0}}));
}

TEST_F(InputCou, TheEleventhCourseIsRefused) {
  std::vector<std::pair<Course, int>> all;
  // Fills slots 0 to 8, so the course typed next takes slot 9, the last one, and the refusal can
  // come only after an entry that succeeded.
  for (int n = 0; n < 9; ++n) {
    Course c = {"K" + std::to_string(n), "课", "必修", "1", "1", "春"};
    add_course(c);
    all.emplace_back(c, 0);
  }
  all.emplace_back(math, 0);
  // The y asks for an eleventh; the empty line is the key for the pause.
  EXPECT_EQ(run_one(Screen::input_cou, typed(math) + "y\n\n" + typed(english) + "n\n"), Screen::home);
  EXPECT_EQ(output(), course_titles_line + entry_question + table_full + paused + cls)
      << readable(output());
  // The english course in the script stays unread: once the table is full the screen leaves after
  // the pause instead of asking for more words.
  EXPECT_EQ(j, 9);
  EXPECT_EQ(course_at(9), math);
  EXPECT_EQ(file("course.txt"), file_of(all));
  expect_sound_tables();
}

TEST_F(InputCou, EndOfInputAtTheFullTablePauseStillSavesTheVisitsCourses) {
  std::vector<std::pair<Course, int>> all;
  for (int n = 0; n < 9; ++n) {
    Course c = {"K" + std::to_string(n), "课", "必修", "1", "1", "春"};
    add_course(c);
    all.emplace_back(c, 0);
  }
  all.emplace_back(math, 0);
  // A file with other content shows that the rewrite really runs. Appending alone would leave the
  // line for art in front of the visit's own course.
  write_file("course.txt", file_of({{art, 4}}));
  EXPECT_EQ(run_one(Screen::input_cou, typed(math) + "y\n"), Screen::end_of_run);
  EXPECT_EQ(output(), course_titles_line + entry_question + table_full + pause_prompt)
      << readable(output());
  EXPECT_EQ(j, 9);
  EXPECT_EQ(file("course.txt"), file_of(all));
}

TEST_F(InputCou, AFullTableRefusesAtOnceAndStillRewritesTheFile) {
  std::vector<std::pair<Course, int>> all;
  for (int n = 0; n < 10; ++n) {
    Course c = {"K" + std::to_string(n), "课", "必修", "1", "1", "春"};
    add_course(c, 0);
    all.emplace_back(c, 0);
  }
  // The content is no valid table, so finding all ten courses afterwards proves a rewrite even
  // though this visit accepted none. Compare the end of input with nothing accepted, where the
  // file stays untouched.
  write_file("course.txt", "stale\r\n");
  EXPECT_EQ(run_one(Screen::input_cou, "\n" + typed(math) + "n\n"), Screen::home);
  EXPECT_EQ(output(), course_titles_line + table_full + paused + cls) << readable(output());
  EXPECT_EQ(j, 9);
  EXPECT_EQ(file("course.txt"), file_of(all));
}

TEST_F(InputCou, AnOverLongValueIsAskedForAgain) {
  struct Case {
    int field;
    std::vector<std::string> too_long;  // refused one after another
  };
  // The limit is eight bytes, not characters, and a Chinese character takes two: "数学ABCDE" is 4 +
  // 5 = 9 bytes and just too long, while "专业必修课程" has only six characters but twelve bytes.
  const Case cases[] = {
      {0, {"ABCDEFGHI"}},
      {1, {"计算机科学"}},                 // five characters, ten bytes
      {1, {"数学ABCDE", "数学ABCDEF"}},    // nine bytes, then ten
      {2, {"专业必修课程"}},
      {3, {"123456789"}},
      {4, {"100000000"}},
      {5, {"2024年春季"}},
  };
  for (const Case& c : cases) {
    records::reset_tables();
    Course words = math;
    words[c.field] = c.too_long[0];
    // A word after the sixth is discarded with the rest of its line, not
    // taken for the value asked for again.
    std::string input = joined(words, ' ') + " 多余\n";
    std::string expected = course_titles_line;
    // Starts at 1 because the first refused value is already in the line of six. The loop below
    // starts at 0, since that value draws a message as well. For the case with nine and then ten
    // bytes, this adds one line of input and the other adds two messages.
    for (std::size_t n = 1; n < c.too_long.size(); ++n) input += c.too_long[n] + "\n";
    for (std::size_t n = 0; n < c.too_long.size(); ++n) expected += too_long(column_titles[c.field]);
    // The proper value finally replaces the refused one, so the course must end up equal to math,
    // with the five values typed at first still in place.
    input += math[c.field] + "\nn\n";
    expected += entry_question + cls;

    EXPECT_EQ(run_one(Screen::input_cou, input), Screen::home) << c.field;
    EXPECT_EQ(output(), expected) << readable(output());
    ASSERT_EQ(j, 0);
    EXPECT_EQ(course_at(0), math) << readable(course_at(0)[c.field]);
    expect_sound_tables();
  }
}

TEST_F(InputCou, EightBytesFitEveryField) {
  // Each value is exactly eight bytes: "计算机学" is four characters of two bytes, "数学ABCD" is 4 + 4.
  // Reading all six back unchanged shows that a full field loses no byte and does not run into its
  // neighbour.
  Course widest = {"ABCDEFGH", "计算机学", "数学ABCD", "12345678", "1234.567", "2024秋季"};
  EXPECT_EQ(run_one(Screen::input_cou, typed(widest) + "n\n"), Screen::home);
  EXPECT_EQ(output(), course_titles_line + entry_question + cls) << readable(output());
  EXPECT_EQ(course_at(0), widest);
}

TEST_F(InputCou, LengthsAreCheckedBeforeTheDuplicateAndAgainAfterIt) {
  add_course(math);
  std::string input =
      "MA101 计算机科学导论 选修 32 2 2025春\n"  // over-long name, then a used code
      "计算机\n"
      "EN201 大学英语 必修 48 3 2024年秋季学期\n"  // the six again: over-long time
      "2024秋\n"
      "n\n";
  EXPECT_EQ(run_one(Screen::input_cou, input), Screen::home);
  // The name is corrected before the used code is reported, so the first message is about length.
  // The refusal then discards that correction along with the rest, and the second set of six goes
  // through the same length check.
  EXPECT_EQ(output(), course_titles_line + too_long("名称") + duplicate + too_long("开课学期") +
                          entry_question + cls)
      << readable(output());
  ASSERT_EQ(j, 1);
  EXPECT_EQ(course_at(1), english);
}

TEST_F(InputCou, EndOfInputDropsTheHalfTypedCourse) {
  struct Case {
    std::string input;
    std::string output;
    int last;            // j afterwards
    std::string file;    // course.txt afterwards
  };
  // An earlier run's file: only a rewrite takes its line out again.
  const std::string earlier = file_of({{art, 4}});
  // What decides is whether a course was accepted during the visit. With none, old content stays,
  // art's line included; with one, the table replaces it. A course counts as accepted before its
  // question is answered, so ending there still saves math, while a half-typed or refused second
  // course leaves no trace.
  const Case cases[] = {
      // Nothing accepted: the file is left as the screen found it.
      {"MA101 高等数学 必修", course_titles_line, -1, earlier},
      {"", course_titles_line, -1, earlier},
      {"MA101 计算机科学导论 必修 64 4 2024春\n", course_titles_line + too_long("名称"), -1,
       earlier},
      // One accepted: the file is rewritten from the table.
      {typed(math), course_titles_line + entry_question, 0, file_of({{math, 0}})},
      {typed(math) + "y\nEN201 大学英语", course_titles_line + entry_question, 0,
       file_of({{math, 0}})},
      {typed(math) + "y\nMA101 a b c d e\n", course_titles_line + entry_question + duplicate, 0,
       file_of({{math, 0}})},
  };
  for (const Case& c : cases) {
    records::reset_tables();
    write_file("course.txt", earlier);
    EXPECT_EQ(run_one(Screen::input_cou, c.input), Screen::end_of_run) << readable(c.input);
    EXPECT_EQ(output(), c.output) << readable(c.input) << "\n" << readable(output());
    EXPECT_EQ(j, c.last) << readable(c.input);
    EXPECT_EQ(file("course.txt"), c.file) << readable(c.input);
  }
}

TEST_F(InputCou, AFileThatCannotBeOpenedLeadsBackToTheCourseMenu) {
  make_course_file_a_directory();
  // The line break is the key for the pause after the failure message. No column titles are
  // printed and the typed course is not taken, so the file is tried before anything else happens
  // on this screen.
  EXPECT_EQ(run_one(Screen::input_cou, "\n" + typed(math) + "n\n"), Screen::cou_operate);
  EXPECT_EQ(output(), entry_open_failed + paused + cls) << readable(output());
  EXPECT_EQ(j, -1);
}

TEST_F(InputCou, AFileThatCannotBeReopenedStopsOnlyTheAppending) {
  // The file goes when the answer y is fetched: the entry goes on, and the
  // rewrite at the end reports the trouble.
  FileBreakingConsole breaking(typed(math) + "y\n" + typed(english) + "n\n\n", 2);
  console::use(breaking);
  EXPECT_EQ(menus::run_one_screen(Screen::input_cou), Screen::home);
  EXPECT_EQ(breaking.output(),
            course_titles_line + entry_question + entry_question + open_failed_line + paused + cls)
      << readable(breaking.output());
  ASSERT_EQ(j, 1);
  EXPECT_EQ(course_at(1), english);
}

TEST_F(InputCou, WriteFailuresAreReportedWithAPause) {
  make_course_file_full();
  // The six words; the key for the pause after the append; the answer; the
  // key for the pause after the rewrite.
  EXPECT_EQ(run_one(Screen::input_cou, typed(math) + "\nn\n\n"), Screen::home);
  EXPECT_EQ(output(), course_titles_line + write_failed_line + paused + entry_question +
                          write_failed_line + paused + cls)
      << readable(output());
  // A failed append does not take the course back: it stays in the table and the entry goes on to
  // its usual question.
  ASSERT_EQ(j, 0);
  EXPECT_EQ(course_at(0), math);
}

// --- search_cou, search_cou_id, search_cou_name ------------------------------

class SearchCou : public CourseScreens {
 protected:
  void SetUp() override {
    CourseScreens::SetUp();
    add_course(math, 0);
    add_course(english, 2);
    // A code that fills all eight bytes, needed by the test that looks for "ABCDEFGHIJ": were the
    // typed word cut to the field's width, it would match this course.
    add_course({"ABCDEFGH", "数据结构", "必修", "64", "4", "2025秋"}, 1);
  }
};

TEST_F(SearchCou, TheModeMenuNamesTheLookup) {
  struct Case {
    const char* input;
    Screen next;
  };
  // Blank lines and spaces before the number are skipped. A number other than 1 or 2, or no number
  // at all, opens the same menu again instead of picking a lookup.
  const Case cases[] = {
      {"1\n", Screen::search_cou_id},         {"2\n", Screen::search_cou_name},
      {"  \n\n 2\n", Screen::search_cou_name}, {"3\n", Screen::search_cou},
      {"0\n", Screen::search_cou},             {"x\n", Screen::search_cou},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_one(Screen::search_cou, c.input), c.next) << readable(c.input);
    EXPECT_EQ(output(), cls + course_search_menu) << readable(output());
  }
}

TEST_F(SearchCou, ByCodeShowsTheCourseWithItsCountUnderA65DashRule) {
  EXPECT_EQ(run_one(Screen::search_cou_id, "EN201\n\n"), Screen::cou_operate);
  EXPECT_EQ(output(), cls + id_prompt + cls + found + course_block_header + rule_65 +
                          row7(english, 2) + paused + cls)
      << readable(output());
}

TEST_F(SearchCou, ByNameShowsTheCourseWithItsCountUnderA57DashRule) {
  // The rule is shorter here than in the lookup by code, and the list has a third width, 61. The
  // screens otherwise share header and row, so a common drawing routine would still need the width
  // passed in.
  EXPECT_EQ(run_one(Screen::search_cou_name, "高等数学\n\n"), Screen::cou_operate);
  EXPECT_EQ(output(), cls + name_prompt + cls + found + course_block_header + rule_57 +
                          row7(math, 0) + paused + cls)
      << readable(output());
}

TEST_F(SearchCou, OnlyTheWholeTextFinds) {
  struct Case {
    Screen screen;
    const char* word;
  };
  const Case cases[] = {
      {Screen::search_cou_id, "MA10"},          // the beginning of a code
      {Screen::search_cou_id, "MA1011"},        // a code and more
      {Screen::search_cou_id, "ma101"},         // another case
      {Screen::search_cou_id, "ABCDEFGHIJ"},    // the first eight bytes are a code
      {Screen::search_cou_id, "高等数学"},      // a name is no code
      {Screen::search_cou_name, "高等"},
      {Screen::search_cou_name, "高等数学课"},  // the first eight bytes are a name
      {Screen::search_cou_name, "MA101"},
  };
  for (const Case& c : cases) {
    bool by_code = c.screen == Screen::search_cou_id;
    EXPECT_EQ(run_one(c.screen, std::string(c.word) + "\n\n"), Screen::cou_operate) << readable(c.word);
    // The text of the lookup by code ends its line; that of the lookup by
    // name leaves the pause's request on the same line.
    EXPECT_EQ(output(), cls + (by_code ? id_prompt : name_prompt) + cls +
                            (by_code ? no_such_id : no_such_name) + paused + cls)
        << readable(c.word) << "\n" << readable(output());
  }
  // Checked once after all lookups: searching changes no record and so must not cause a rewrite of
  // the file.
  EXPECT_FALSE(course_file_exists());
}

TEST_F(SearchCou, WithNoCoursesNothingIsFound) {
  records::reset_tables();
  EXPECT_EQ(run_one(Screen::search_cou_id, "MA101\n\n"), Screen::cou_operate);
  EXPECT_EQ(output(), cls + id_prompt + cls + no_such_id + paused + cls);
  EXPECT_EQ(run_one(Screen::search_cou_name, "高等数学\n\n"), Screen::cou_operate);
  EXPECT_EQ(output(), cls + name_prompt + cls + no_such_name + paused + cls);
}

TEST_F(SearchCou, OfTwoCoursesWithOneNameTheFirstIsShown) {
  // Lands in slot 3, behind math in slot 0. Its count of 5 differs from math's 0, so the expected
  // row cannot be a mixture of the two courses.
  add_course({"MA102", "高等数学", "选修", "32", "2", "2025春"}, 5);
  EXPECT_EQ(run_one(Screen::search_cou_name, "高等数学\n\n"), Screen::cou_operate);
  EXPECT_EQ(output(), cls + name_prompt + cls + found + course_block_header + rule_57 +
                          row7(math, 0) + paused + cls)
      << readable(output());
}

TEST_F(SearchCou, WhatWasTypedAfterTheModeIsDiscarded) {
  // The lookup must search for EN201. Were the rest of the first line kept, MA101 would be found
  // instead and the output would show that course.
  EXPECT_EQ(run_until(Screen::search_cou, Screen::cou_operate, "1 MA101\nEN201\n\n"),
            Screen::cou_operate);
  EXPECT_EQ(output(), cls + course_search_menu + cls + id_prompt + cls + found +
                          course_block_header + rule_65 + row7(english, 2) + paused + cls)
      << readable(output());
  EXPECT_EQ(j, 2);
  EXPECT_FALSE(course_file_exists());
}

// --- show_cou --------------------------------------------------------------------

class ShowCou : public CourseScreens {};

TEST_F(ShowCou, WithNoCoursesItSaysSoOnTheMenusClearedScreen) {
  EXPECT_EQ(run_one(Screen::show_cou, "\n"), Screen::cou_operate);
  EXPECT_EQ(output(), nothing_entered_line + paused + cls) << readable(output());
}

TEST_F(ShowCou, TheListShowsEveryCountAndItsMenuNamesTheNextScreen) {
  add_course(math, 0);
  add_course(english, 2);
  add_course(art, 1);
  const std::string list = cls + course_block_header + rule_61 + row7(math, 0) + row7(english, 2) +
                           row7(art, 1) + list_menu;
  struct Case {
    const char* answer;
    Screen next;
    std::string after;  // printed after the menu
  };
  // For edit and removal nothing is printed after the menu: the list stays in view and the next
  // screen puts its question under it. The other answers clear the screen, since the course menu
  // takes its place.
  const Case cases[] = {
      {"1\n", Screen::edit_cou, ""},        {"2\n", Screen::delete_cou, ""},
      {"3\n", Screen::cou_operate, cls},    {"0\n", Screen::cou_operate, cls},
      {"9\n", Screen::cou_operate, cls},    {"\n\n 2\n", Screen::delete_cou, ""},
      // No number: taken as the way back, never as an unset choice.
      {"x 1\n", Screen::cou_operate, cls},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_one(Screen::show_cou, c.answer), c.next) << readable(c.answer);
    EXPECT_EQ(output(), list + c.after) << readable(output());
  }
  EXPECT_EQ(j, 2);
  EXPECT_FALSE(course_file_exists());
}

TEST_F(ShowCou, ExactlyOneCharacterAfterTheChoiceIsDroppedBeforeTheCode) {
  add_course(math);
  add_course(english);
  // "2XMA101": the X goes, and MA101 is removed; "2MA101" would lose its M.
  EXPECT_EQ(run_until(Screen::show_cou, Screen::cou_operate, "2XMA101\n\n"), Screen::cou_operate);
  ASSERT_EQ(j, 0);
  EXPECT_EQ(course_at(0), english);

  // The same rule for the edit: 1 is the choice, the first E is dropped and EN201 remains. English
  // sits in slot 0 by now, because the removal above moved it down.
  EXPECT_EQ(run_until(Screen::show_cou, Screen::cou_operate, "1EEN201\n" + typed(art) + "\n"),
            Screen::cou_operate);
  EXPECT_EQ(course_at(0), art);
}

TEST_F(ShowCou, WhatWasTypedAfterTheMenuAnswerIsDiscarded) {
  add_course(math);
  // The 3 opens the list from the course menu and the " 1" behind it is dropped. If it were kept,
  // the list would take the 1 and go to the edit; instead it reads the 2 and goes to the removal.
  EXPECT_EQ(run_until(Screen::cou_operate, Screen::delete_cou, "3 1\n2\n"), Screen::delete_cou);
}

// --- edit_cou --------------------------------------------------------------------

class EditCou : public CourseScreens {
 protected:
  // The base set-up runs first, then the tables are filled. English is in the middle, so a change
  // that hits the wrong slot shows on either side. The three selections give the courses counts of
  // 0, 2 and 1.
  void SetUp() override {
    CourseScreens::SetUp();
    add_course(math);
    add_course(english);
    add_course(art);
    add_student("S1");
    add_student("S2");
    add_selection(0, 1);
    add_selection(1, 1);
    add_selection(1, 2);
  }
};

// Differs from english in all six values, so a field that the edit forgot to store would show up
// in the comparison.
const Course english_changed = {"EN202", "英语", "选修", "32", "2", "2025春"};

TEST_F(EditCou, ShowsSixColumnsAndKeepsTheCountAndTheSelections) {
  // From the list: its 1 and then the code typed after spaces.
  std::string input = "1   EN201\n" + typed(english_changed) + "\n";
  EXPECT_EQ(run_until(Screen::show_cou, Screen::cou_operate, input), Screen::cou_operate);
  EXPECT_EQ(output(), cls + course_block_header + rule_61 + row7(math, 0) + row7(english, 2) +
                          row7(art, 1) + list_menu + course_key_prompt + cls +
                          course_edit_block_header + rule_61 + row6(english) + before_change + cls +
                          done_line + paused + cls)
      << readable(output());
  EXPECT_EQ(course_at(1), english_changed);
  EXPECT_EQ(cou[1].people, 2);
  // Selections name a course by its position, not by its code, so changing EN201 to EN202 needs no
  // change in them.
  EXPECT_EQ(live_selections(), (Pairs{{0, 1}, {1, 1}, {1, 2}}));
  EXPECT_EQ(file("course.txt"), file_of({{math, 0}, {english_changed, 2}, {art, 1}}));
  expect_sound_tables();
}

TEST_F(EditCou, TheFormerCodeIsAcceptedAtOnce) {
  Course same_code = english_changed;
  same_code[0] = "EN201";
  // The search for a used code has to leave out the course being edited. Otherwise EN201 would
  // clash with itself and keeping a code while changing other values would be impossible.
  EXPECT_EQ(run_one(Screen::edit_cou, "\nEN201\n" + typed(same_code) + "\n"), Screen::cou_operate);
  EXPECT_EQ(output(), course_key_prompt + cls + course_edit_block_header + rule_61 + row6(english) +
                          before_change + cls + done_line + paused + cls)
      << readable(output());
  EXPECT_EQ(course_at(1), same_code);
}

TEST_F(EditCou, AnotherCoursesCodeAsksForTheCodeAlone) {
  // MA101 belongs to the course before the edited one and AR301 to the one after it, so both
  // directions are searched, and each new attempt is checked again. The name and the other values
  // of the first line are kept and end up with EN202.
  std::string input = "\nEN201\nMA101 英语 选修 32 2 2025春\nAR301\nEN202\n\n";
  EXPECT_EQ(run_one(Screen::edit_cou, input), Screen::cou_operate);
  EXPECT_EQ(output(), course_key_prompt + cls + course_edit_block_header + rule_61 + row6(english) +
                          before_change + key_in_use + key_in_use + cls + done_line + paused + cls)
      << readable(output());
  EXPECT_EQ(course_at(0), math);
  EXPECT_EQ(course_at(1), english_changed);
  EXPECT_EQ(course_at(2), art);
  EXPECT_EQ(file("course.txt"), file_of({{math, 0}, {english_changed, 2}, {art, 1}}));
}

TEST_F(EditCou, TheRestOfTheCodeLineIsDiscardedBeforeTheNewValues) {
  // EN999 follows the code that picks the course. If it stayed in the input, it would become the
  // new code and push each of the other values one field along.
  EXPECT_EQ(run_one(Screen::edit_cou, "\nEN201 EN999\n" + typed(english_changed) + "\n"),
            Screen::cou_operate);
  EXPECT_EQ(course_at(1), english_changed);
}

TEST_F(EditCou, TheWordsAfterARefusedCodeAreDiscarded) {
  // "AR301" on the refused line is not taken for the code asked again.
  std::string input = "\nEN201\nMA101 英语 选修 32 2 2025春 AR301\nEN202\n\n";
  EXPECT_EQ(run_one(Screen::edit_cou, input), Screen::cou_operate);
  EXPECT_EQ(output(), course_key_prompt + cls + course_edit_block_header + rule_61 + row6(english) +
                          before_change + key_in_use + cls + done_line + paused + cls)
      << readable(output());
  EXPECT_EQ(course_at(1), english_changed);
}

TEST_F(EditCou, OverLongValuesAreAskedForAgainTheCodeAfterAClashToo) {
  std::string input =
      "\nEN201\n"
      "MA101 计算机科学导论 选修 32 2 2025春\n"  // over-long name, then a used code
      "英语\n"
      "ABCDEFGHIJ\n"                              // the code asked again: over-long
      "EN202\n"
      "\n";
  EXPECT_EQ(run_one(Screen::edit_cou, input), Screen::cou_operate);
  // The three refusals come in a fixed order: over-long values of the six, then the used code,
  // then the length of the replacement code. The name typed for the first request survives the
  // other two.
  EXPECT_EQ(output(), course_key_prompt + cls + course_edit_block_header + rule_61 + row6(english) +
                          before_change + too_long("名称") + key_in_use + too_long("代码") + cls +
                          done_line + paused + cls)
      << readable(output());
  EXPECT_EQ(course_at(1), english_changed);
  expect_sound_tables();
}

TEST_F(EditCou, EndOfInputLeavesTheCourseAsItWas) {
  // The input stops among the six values, after a refused code, after an over-long name, before
  // the code and within it. As the course is unchanged each time, the new values must be held
  // aside and stored only once all of them are accepted.
  for (const char* input : {"\nEN201\nEN202 英语 选修", "\nEN201\nMA101 英语 选修 32 2 2025春\n",
                            "\nEN201\nEN202 计算机科学导论 选修 32 2 2025春\n", "\n", "\nEN2"}) {
    EXPECT_EQ(run_one(Screen::edit_cou, input), Screen::end_of_run) << readable(input);
    EXPECT_EQ(course_at(1), english) << readable(input);
    EXPECT_EQ(cou[1].people, 2);
    EXPECT_FALSE(course_file_exists()) << readable(input);
  }
}

TEST_F(EditCou, AFailedRewriteIsShownBeforeTheSuccessText) {
  make_course_file_a_directory();
  // Two empty lines for two pauses: one after the failed rewrite, one after the success text. The
  // success text still appears because the change did take effect in memory, and it is not undone.
  EXPECT_EQ(run_one(Screen::edit_cou, "\nEN201\n" + typed(english_changed) + "\n\n"),
            Screen::cou_operate);
  EXPECT_EQ(output(), course_key_prompt + cls + course_edit_block_header + rule_61 +
                          row6(english) + before_change + open_failed_line + paused + cls +
                          done_line + paused + cls)
      << readable(output());
  EXPECT_EQ(course_at(1), english_changed);
}

// --- edit_cou and delete_cou: a code that no course has -----------------------

class EditOrDeleteCou : public EditCou {};

TEST_F(EditOrDeleteCou, AnUnknownCodeIsReportedUnderTheList) {
  for (Screen screen : {Screen::edit_cou, Screen::delete_cou}) {
    // A beginning of a code, a code with one more digit, another case, a text that is no code and
    // a word beyond eight bytes. Both screens must answer alike and leave table, selections and
    // file as they were, which lets one loop cover them.
    for (const char* code : {"EN20", "EN2011", "en201", "美术鉴赏", "AR301AR301"}) {
      EXPECT_EQ(run_one(screen, "\n" + std::string(code) + "\n\n"), Screen::cou_operate) << code;
      EXPECT_EQ(output(), course_key_prompt + key_missing + paused + cls) << readable(output());
      EXPECT_EQ(j, 2);
      EXPECT_EQ(course_at(1), english);
      EXPECT_EQ(live_selections(), (Pairs{{0, 1}, {1, 1}, {1, 2}}));
      EXPECT_FALSE(course_file_exists());
    }
  }
}

TEST_F(EditOrDeleteCou, AnOverLongCodeIsComparedWhole) {
  // Gives the last course a code of the full eight bytes. The typed word has these eight and two
  // more, so a comparison after cutting it to the field's width would pick this course, and the
  // removal would delete it.
  records::store(cou[2].course_ID, "ABCDEFGH");
  for (Screen screen : {Screen::edit_cou, Screen::delete_cou}) {
    EXPECT_EQ(run_one(screen, "\nABCDEFGHIJ\n\n"), Screen::cou_operate);
    EXPECT_EQ(output(), course_key_prompt + key_missing + paused + cls) << readable(output());
    EXPECT_EQ(j, 2);
  }
}

// --- delete_cou ------------------------------------------------------------------

class DeleteCou : public CourseScreens {};

TEST_F(DeleteCou, RemovingTheFirstOfThreeMovesTheOthersWithTheirSelections) {
  add_course(math);
  add_course(english);
  add_course(art);
  add_student("S1");
  add_student("S2");
  add_selection(0, 2);
  add_selection(1, 2);

  EXPECT_EQ(run_one(Screen::delete_cou, "\nMA101\n\n"), Screen::cou_operate);
  // Cleared twice: before the purge and after the rewrite.
  EXPECT_EQ(output(), course_key_prompt + cls + cls + done_line + paused + cls)
      << readable(output());
  ASSERT_EQ(j, 1);
  EXPECT_EQ(course_at(0), english);
  EXPECT_EQ(cou[0].people, 0);
  EXPECT_EQ(course_at(1), art);
  EXPECT_EQ(cou[1].people, 2);
  // The purge is by position: MA101 was slot 0, so art goes from 2 to 1 and the selections {0, 2}
  // and {1, 2} become {0, 1} and {1, 1}. Without that step they would name a slot beyond j.
  EXPECT_EQ(live_selections(), (Pairs{{0, 1}, {1, 1}}));
  EXPECT_EQ(file("course.txt"), file_of({{english, 0}, {art, 2}}));
  expect_sound_tables();
}

TEST_F(DeleteCou, RemovingTheOnlyCourseWithSelectionsClearsOnce) {
  add_course(math);
  for (const char* id : {"S1", "S2", "S3"}) add_student(id);
  for (int s = 0; s < 3; ++s) add_selection(s, 0);

  EXPECT_EQ(run_one(Screen::delete_cou, "\nMA101\n\n"), Screen::cou_operate);
  // Only the clear before the purge is left. The one after the rewrite is missing when the table
  // becomes empty, unlike in the test above.
  EXPECT_EQ(output(), course_key_prompt + cls + done_line + paused + cls) << readable(output());
  EXPECT_EQ(j, -1);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(records::i, 2);
  EXPECT_EQ(file("course.txt"), course_file_header);
  expect_sound_tables();
}

TEST_F(DeleteCou, EverySelectionOfTheCourseGoesAndTheStudentsStay) {
  add_course(math);
  add_course(english);
  add_course(art);
  for (const char* id : {"S1", "S2", "S3"}) add_student(id);
  // Interleaved with the selections of the other courses.
  add_selection(0, 1);
  add_selection(1, 0);
  add_selection(2, 1);
  add_selection(1, 2);
  add_selection(1, 1);
  add_selection(0, 0);
  add_selection(2, 2);

  // EN201 is position 1, so (0, 1), (2, 1) and (1, 1) go: the first entry, one in the middle and a
  // later one. Of the rest, (1, 2) becomes (1, 1) and (2, 2) becomes (2, 1), while (1, 0) and (0,
  // 0) stay as they are.
  EXPECT_EQ(run_one(Screen::delete_cou, "\nEN201\n\n"), Screen::cou_operate);
  EXPECT_EQ(output(), course_key_prompt + cls + cls + done_line + paused + cls)
      << readable(output());
  ASSERT_EQ(j, 1);
  EXPECT_EQ(course_at(0), math);
  EXPECT_EQ(course_at(1), art);
  EXPECT_EQ(cou[0].people, 2);
  EXPECT_EQ(cou[1].people, 2);
  // The others keep their order; those of the course behind it name it
  // one place lower.
  EXPECT_EQ(live_selections(), (Pairs{{1, 0}, {1, 1}, {0, 0}, {2, 1}}));
  EXPECT_EQ(records::i, 2);
  EXPECT_EQ(std::string(records::text_of(records::stu[2].stu_ID)), "S3");
  EXPECT_EQ(file("course.txt"), file_of({{math, 2}, {art, 2}}));
  expect_sound_tables();
}

TEST_F(DeleteCou, ACourseThatNobodyChoseStillRenumbersTheLaterSelections) {
  add_course(math);
  add_course(english);
  add_course(art);
  add_student("S1");
  add_student("S2");
  add_selection(0, 1);
  add_selection(1, 2);
  add_selection(1, 1);

  EXPECT_EQ(run_one(Screen::delete_cou, "\nMA101\n\n"), Screen::cou_operate);
  // No selection names MA101, so none is removed and x stays at 2. Moving the numbers down must
  // therefore not depend on having removed something; skipping it would leave each selection
  // pointing one course too far.
  EXPECT_EQ(x, 2);
  EXPECT_EQ(live_selections(), (Pairs{{0, 0}, {1, 1}, {1, 0}}));
  EXPECT_EQ(cou[0].people, 2);
  EXPECT_EQ(cou[1].people, 1);
  EXPECT_EQ(file("course.txt"), file_of({{english, 2}, {art, 1}}));
  expect_sound_tables();
}

TEST_F(DeleteCou, RemovingTheLastCourseLeavesTheEarlierSelectionsAlone) {
  add_course(math);
  add_course(english);
  add_student("S1");
  add_selection(0, 0);
  add_selection(0, 1);
  // The same pair a second time, behind the selection that will go. Both copies must survive as
  // separate entries, and the count of math must remain 2.
  add_selection(0, 0);

  EXPECT_EQ(run_one(Screen::delete_cou, "\nEN201\n\n"), Screen::cou_operate);
  EXPECT_EQ(j, 0);
  EXPECT_EQ(live_selections(), (Pairs{{0, 0}, {0, 0}}));
  EXPECT_EQ(cou[0].people, 2);
  expect_sound_tables();
}

TEST_F(DeleteCou, AFailedRewriteStaysInViewOnlyWhenTheLastCourseGoes) {
  add_course(math);
  add_course(english);
  make_course_file_a_directory();

  // Two empty lines answer the pause after the failed rewrite and the one after the success text.
  // A course remains, so the screen is cleared in between and the failure message disappears.
  EXPECT_EQ(run_one(Screen::delete_cou, "\nMA101\n\n\n"), Screen::cou_operate);
  EXPECT_EQ(output(),
            course_key_prompt + cls + open_failed_line + paused + cls + done_line + paused + cls)
      << readable(output());
  EXPECT_EQ(j, 0);

  // This removal empties the table, so no clear follows the failed rewrite and its message is
  // still above the success text. The course is gone from memory in both cases, whatever happened
  // to the file.
  EXPECT_EQ(run_one(Screen::delete_cou, "\nEN201\n\n\n"), Screen::cou_operate);
  EXPECT_EQ(output(),
            course_key_prompt + cls + open_failed_line + paused + done_line + paused + cls)
      << readable(output());
  EXPECT_EQ(j, -1);
}

TEST_F(DeleteCou, EndOfInputChangesNothing) {
  add_course(math);
  add_student("S1");
  add_selection(0, 0);
  // The input ends before the dropped character, before the code, or directly after an incomplete
  // one. None of these may remove the course, its selection or its count.
  for (const char* input : {"", "\n", "\nMA1"}) {
    EXPECT_EQ(run_one(Screen::delete_cou, input), Screen::end_of_run) << readable(input);
    EXPECT_EQ(j, 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(cou[0].people, 1);
  }
}

}  // namespace
