// The real program with piped input on the student screens: whole
// transcripts, byte for byte, and the student.txt they leave behind.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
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

// Back at the main menu, the answer 5 ends the run.
const std::string bye_from_home = home_menu + bye_and_reset;

// From the start of the run to the first student menu's answer.
const std::string to_student_menu = start + home_menu + cls + student_menu + cls;

// Typing the given students on the entry screen, "y" between them.
std::string entering(const std::vector<Student>& students, const std::string& last_answer) {
  std::vector<std::string> lines;
  for (const Student& s : students) lines.push_back(joined(s, ' '));
  return entry_typed("1", lines, last_answer);
}
// What the program prints for that, up to the main menu after entry.
std::string entered(std::size_t count) {
  return start + home_menu + entry_shown(student_menu, student_titles_line, count);
}

void expect_run(const ProgramRun& run, const std::string& expected) {
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, expected) << readable(run.out) << "\n---- expected:\n" << readable(expected);
}

TEST(StudentEntry, TwoStudentsThenTheMainMenu) {
  ProgramDir dir;
  ProgramRun run = dir.run(entering({zhang, li}, "n\n") + "5\n");
  expect_run(run, entered(2) + bye_from_home);
  EXPECT_EQ(dir.file("student.txt"), file_of({zhang, li}));

  // What follows the answer on its line is the main menu's answer.
  ProgramDir again;
  run = again.run(entering({zhang}, "n5\n"));
  expect_run(run, entered(1) + bye_from_home);
  EXPECT_EQ(again.file("student.txt"), file_of({zhang}));
}

TEST(StudentEntry, AUsedNumberAYesAndAnEmptyAnswer) {
  // The second student first takes the first one's number; "yes" goes on
  // and its "es" is the third student's number; an empty line ends entry.
  ProgramDir dir;
  Student li_as_zhang = li;
  li_as_zhang[0] = zhang[0];
  ProgramRun run = dir.run("1\n1\n" + typed(zhang) + "y\n" + typed(li_as_zhang) + typed(li) +
                           "yes 王五 男 21 物理 三班 1380003\n\n5\n");
  expect_run(run,
             to_student_menu + student_titles_line + entry_question + student_duplicate_line +
                 entry_question + entry_question + cls + bye_from_home);
  const Student es = {"es", "王五", "男", "21", "物理", "三班", "1380003"};
  EXPECT_EQ(dir.file("student.txt"), file_of({zhang, li, es}));
}

TEST(StudentEntry, AnEarlierRunsFileIsCutToThisRunsStudents) {
  for (std::string earlier : {file_of({li, wang, {"old", "旧", "x", "x", "x", "x", "x"}}),
                              std::string("no header here\r\n")}) {
    ProgramDir dir;
    dir.write_file("student.txt", earlier);
    ProgramRun run = dir.run(entering({zhang}, "Y\n") + "5\n");
    expect_run(run, entered(1) + bye_from_home);
    EXPECT_EQ(dir.file("student.txt"), file_of({zhang}));
  }
}

TEST(StudentEntry, TheEleventhStudentIsRefused) {
  std::vector<Student> ten;
  for (int n = 0; n < 10; ++n)
    ten.push_back({"S" + std::to_string(n), "名", "男", "19", "系", "班", std::to_string(n)});
  ProgramDir dir;
  ProgramRun run = dir.run(entering(ten, "y\n") + "\n5\n");
  std::string expected = to_student_menu + student_titles_line;
  for (int n = 0; n < 10; ++n) expected += entry_question;
  expected += student_table_full_line + paused + cls + bye_from_home;
  expect_run(run, expected);
  EXPECT_EQ(dir.file("student.txt"), file_of(ten));
}

TEST(StudentEntry, ATooLongNameIsAskedForAgain) {
  ProgramDir dir;
  ProgramRun run = dir.run("1\n1\n2023001 张三丰 男 19 计算机 一班 1380001\n张三\nn\n5\n");
  expect_run(run,
             to_student_menu + student_titles_line + too_long("姓名", 4) + entry_question + cls +
                 bye_from_home);
  EXPECT_EQ(dir.file("student.txt"), file_of({zhang}));
}

TEST(StudentEntry, EndOfInputInsideARecordKeepsTheStudentsBeforeIt) {
  ProgramDir dir;
  ProgramRun run = dir.run(entering({zhang}, "y\n") + "2023002 李四\n");
  expect_run(run, to_student_menu + student_titles_line + entry_question + reset);
  EXPECT_EQ(dir.file("student.txt"), file_of({zhang}));
}

TEST(StudentEntry, AFileThatCannotBeOpenedLeadsHomeAfterAPause) {
  ProgramDir dir;
  fs::create_directory(fs::path(dir.path()) / "student.txt");
  ProgramRun run = dir.run("1\n1\n\n5\n");
  expect_run(run, to_student_menu + entry_open_failed + paused + cls + bye_from_home);
}

TEST(StudentEntry, AFileThatTakesNoByteIsReportedTwice) {
  ProgramDir dir;
  fs::create_symlink("/dev/full", fs::path(dir.path()) / "student.txt");
  ProgramRun run = dir.run("1\n1\n" + typed(zhang) + "\nn\n\n5\n");
  expect_run(run,
             to_student_menu + student_titles_line + write_failed_line + paused + entry_question +
                 write_failed_line + paused + cls + bye_from_home);
}

TEST(StudentLookup, ByNumberAndByNameFoundAndNotFound) {
  ProgramDir dir;
  const Student other_li = {"2023009", "李四", "男", "23", "历史", "五班", "1380009"};
  // Laid out by hand: one screen or step a line.
  // clang-format off
  std::string input = entering({zhang, li, other_li}, "n\n") +
                      "1\n2\n1\n2023002\n\n"   // by number, found
                      "2\n1\n2023002x\n\n"     // by number, a longer word
                      "2\n2\n李四\n\n"         // by name: the first of two
                      "2\n2\n李\n\n"           // by name, a prefix
                      "2\n3\n1\n2023001\n\n"  // no such mode: asked again
                      "4\n5\n";
  // clang-format on
  ProgramRun run = dir.run(input);
  std::string lookup = cls + student_search_menu + cls;
  // Laid out by hand: one screen or step a line.
  // clang-format off
  std::string expected = entered(3) + home_menu + cls + student_menu + cls +
                         lookup + student_id_lookup_prompt + cls + found + student_block_header + rule_65 +
                         row(li) + paused + cls + student_menu + cls +
                         lookup + student_id_lookup_prompt + cls + no_such_student_id_line + paused + cls +
                         student_menu + cls +
                         lookup + student_name_lookup_prompt + cls + found + student_block_header + rule_57 +
                         row(li) + paused + cls + student_menu + cls +
                         lookup + student_name_lookup_prompt + cls + no_such_student_name + paused + cls +
                         student_menu + cls +
                         cls + student_search_menu + lookup + student_id_lookup_prompt + cls + found +
                         student_block_header + rule_65 + row(zhang) + paused + cls +
                         student_menu + cls + bye_from_home;
  // clang-format on
  expect_run(run, expected);
}

TEST(StudentList, AnEmptyListSaysSoAndGoesBack) {
  ProgramDir dir;
  ProgramRun run = dir.run("1\n3\n\n4\n5\n");
  expect_run(
      run,
      to_student_menu + nothing_entered_line + paused + cls + student_menu + cls + bye_from_home);
  EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "student.txt"));
}

TEST(StudentList, ListEditRemoveAndBack) {
  ProgramDir dir;
  const Student changed = {"2023020", "赵六", "女", "22", "化学", "四班", "1390002"};
  Student clash = changed;
  clash[0] = wang[0];
  // Laid out by hand: one screen or step a line.
  // clang-format off
  std::string input = entering({zhang, li, wang}, "n\n") +
                      "1\n3\n1\n2023002\n" + typed(clash) + changed[0] + "\n\n" +  // edit
                      "3\n1\n2023009\n\n" +                                      // no such number
                      "3\n2\n2023001\n\n" +                                      // remove the first
                      "3\n3\n4\n5\n";
  // clang-format on
  ProgramRun run = dir.run(input);
  // Laid out by hand: one screen or step a line.
  // clang-format off
  std::string expected =
      entered(3) + home_menu + cls + student_menu + cls +
      list_of({zhang, li, wang}) + student_key_prompt + cls + student_block_header + rule_57 +
      row(li) + before_change + student_key_in_use + cls + done_line + paused + cls +
      student_menu + cls +
      list_of({zhang, changed, wang}) + student_key_prompt + student_key_missing_line + paused + cls +
      student_menu + cls +
      list_of({zhang, changed, wang}) + student_key_prompt + cls + cls + done_line + paused + cls +
      student_menu + cls +
      list_of({changed, wang}) + cls + student_menu + cls + bye_from_home;
  // clang-format on
  expect_run(run, expected);
  EXPECT_EQ(dir.file("student.txt"), file_of({changed, wang}));
}

TEST(StudentList, RemovingTheOnlyStudentLeavesTheHeaderAlone) {
  ProgramDir dir;
  ProgramRun run = dir.run(entering({zhang}, "n\n") + "1\n3\n2\n2023001\n\n3\n\n4\n5\n");
  expect_run(run,
             entered(1) + home_menu + cls + student_menu + cls + list_of({zhang}) +
                 student_key_prompt + cls + done_line + paused + cls + student_menu + cls +
                 nothing_entered_line + paused + cls + student_menu + cls + bye_from_home);
  EXPECT_EQ(dir.file("student.txt"), student_file_header);
  EXPECT_EQ(dir.file("student.txt").size(), 40u);
}

TEST(StudentList, AFailedRewriteAfterAnEditIsShownBeforeTheSuccessText) {
  ProgramDir dir;
  fs::create_symlink("/dev/full", fs::path(dir.path()) / "student.txt");
  const Student changed = {"2023001", "新名", "女", "22", "化学", "四班", "1390002"};
  // Entry: the record, a key for the failed line, the answer, a key for
  // the failed rewrite. Then the edit, a key for its failed rewrite and
  // one for the success text.
  ProgramRun run = dir.run("1\n1\n" + typed(zhang) + "\nn\n\n" + "1\n3\n1\n2023001\n" +
                           typed(changed) + "\n\n4\n5\n");
  expect_run(run,
             to_student_menu + student_titles_line + write_failed_line + paused + entry_question +
                 write_failed_line + paused + cls + home_menu + cls + student_menu + cls +
                 list_of({zhang}) + student_key_prompt + cls + student_block_header + rule_57 +
                 row(zhang) + before_change + write_failed_line + paused + cls + done_line +
                 paused + cls + student_menu + cls + bye_from_home);
}

TEST(StudentList, EndOfInputInsideAnEditKeepsTheRecord) {
  ProgramDir dir;
  ProgramRun run = dir.run(entering({zhang, li}, "n\n") + "1\n3\n1\n2023002\n2023020 新名\n");
  expect_run(run,
             entered(2) + home_menu + cls + student_menu + cls + list_of({zhang, li}) +
                 student_key_prompt + cls + student_block_header + rule_57 + row(li) +
                 before_change + reset);
  EXPECT_EQ(dir.file("student.txt"), file_of({zhang, li}));
}

}  // namespace
