// The student screens in process: entry, the rewrite of student.txt, the
// lookups, the list, the edit and the removal. Output is compared byte for
// byte; the tables and the file are looked at directly.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/script_console.h"
#include "expected_records.h"
#include "expected_texts.h"
#include "menus/screen.h"
#include "records/tables.h"
#include "records/text_field.h"
#include "scripted_session.h"
#include "students/student_screens.h"

namespace {

namespace fs = std::filesystem;
using menus::Screen;
using records::i;
using records::stu;
using testing_support::readable;

// --- What the screens print and write ---------------------------------------

// Texts that other test files expect as well.
using namespace expected;

// The texts only the student screens print.
constexpr std::string_view table_full = "学生记录已满（最多10条），无法继续录入！";

// Neither prompt ends in a line break, as the answer is typed on the same row. The lookups expect
// the prompt between two clears, the second coming once the word has been read; when input ends at
// the prompt, that second clear is missing.
constexpr std::string_view id_prompt = "\n输入学生的学号:";
constexpr std::string_view name_prompt = "\n输入学生的姓名:";
// The two refusals differ in more than wording: the lookup expectations wrap this one in line()
// and take no_such_name bare, so the pause request follows the name text on the same row.
constexpr std::string_view no_such_id = "没有此学号！";
constexpr std::string_view no_such_name = "没有此姓名！";

// No line break follows this text, since the new number is typed right after it, whereas
// key_missing is printed through line().
constexpr std::string_view key_in_use = "\n此学号已存在！重新输入学号：";
constexpr std::string_view key_missing = "\n此学号不存在！";

// The GBK lengths the texts are documented with: a typo in an expectation
// would otherwise pass for a fault of the program, or hide one.
constexpr std::size_t bytes(std::string_view text) { return text.size(); }
// The counts rest on literals compiled to GBK, where a Chinese character takes two bytes. A build
// that encodes them in UTF-8, with three bytes each, stops here instead of failing later in the
// output comparisons.
static_assert(bytes(student_titles) == 38);
static_assert(bytes(entry_question) == 48);
static_assert(bytes(student_duplicate) == 26);
static_assert(bytes(entry_open_failed) == 14);
static_assert(bytes(student_file_header) == 40);
static_assert(bytes(open_failed) == 30);
static_assert(bytes(student_block_header) == 41);

// Adds the line break that the constants leave out, so an expectation shows at a glance which
// texts end their row and which leave the cursor behind them.
std::string line(std::string_view text) { return std::string(text) + "\n"; }

// --- The fixture --------------------------------------------------------------

class Students : public testing_support::ScriptedSession {
 protected:
  // Puts a student into the next slot, as entry would have.
  void put(const Student& s) {
    // i is the position of the last student, not the count: -1 stands for an empty table, and the
    // first put fills slot 0. There is no check for a full table here, so callers stay within the
    // ten slots.
    i += 1;
    records::student_info& r = stu[i];
    // The order must match the seven values of Student and the widths below, because one index f
    // runs through all three. Swapping two entries in one list alone would store values in the
    // wrong fields.
    char* fields[] = {r.stu_ID, r.stu_name, r.sex, r.age, r.collage, r.grade, r.contact};
    // The sizes are taken from the arrays themselves, terminator included, so the fixture follows
    // the record if a field changes its width.
    std::size_t widths[] = {sizeof r.stu_ID, sizeof r.stu_name, sizeof r.sex, sizeof r.age,
                            sizeof r.collage, sizeof r.grade, sizeof r.contact};
    for (int f = 0; f < 7; ++f) {
      // Strictly less, because the terminating zero needs a place too: the eight bytes of
      // "12345678" need a field of nine. A fatal assertion leaves only this function, which
      // therefore has to return void; the calling test goes on.
      ASSERT_LT(s[f].size(), widths[f]) << s[f];
      // The extra byte copies the terminating zero, so a shorter value does not keep the tail of
      // what the slot held before.
      std::memcpy(fields[f], s[f].c_str(), s[f].size() + 1);
    }
  }
  // Appends to what is already in the table and does not empty it. Tests that loop over cases
  // therefore call reset_tables first.
  void put_all(const std::vector<Student>& students) {
    for (const Student& s : students) put(s);
  }

  // The live students, field by field.
  static Student at(int pos) {
    // Builds strings of its own from the character fields, so the result can be compared with a
    // Student and does not change when the table does later.
    const records::student_info& r = stu[pos];
    return {std::string(records::text_of(r.stu_ID)), std::string(records::text_of(r.stu_name)),
            std::string(records::text_of(r.sex)),    std::string(records::text_of(r.age)),
            std::string(records::text_of(r.collage)), std::string(records::text_of(r.grade)),
            std::string(records::text_of(r.contact))};
  }
  // A snapshot in table order, so comparing it checks the count, the positions and the values
  // together.
  static std::vector<Student> live() {
    std::vector<Student> out;
    // The bound is inclusive because i is the last position; with i at -1 the loop does not run
    // and the result is empty.
    for (int p = 0; p <= i; ++p) out.push_back(at(p));
    return out;
  }

  // Runs `steps` screens one after another on one console, as the runner
  // would, and gives the screen named last.
  Screen run_steps(Screen first, std::string_view input, int steps) {
    // The input is typed once for the whole run. What one screen leaves unread is met by the next
    // one, and this is what the tests of typed-ahead text depend on.
    type(input);
    Screen s = first;
    // The run stops early at end_of_run, since no screen follows it. With two steps from show_stu
    // and the answer 1, the first step gives edit_stu and the second runs it.
    for (int n = 0; n < steps && s != Screen::end_of_run; ++n) s = menus::run_one_screen(s);
    return s;
  }

  std::string student_file() const { return file("student.txt"); }
  // Asked apart from the content, because a test that claims no rewrite took place has to tell a
  // missing file from one that is merely empty.
  bool student_file_exists() const { return fs::exists(fs::path(dir()) / "student.txt"); }

  // student.txt that no one can open as a file.
  void make_file_a_directory() const { fs::create_directory(fs::path(dir()) / "student.txt"); }
  // student.txt that takes no byte: every write to it fails.
  void make_file_full() const { fs::create_symlink("/dev/full", fs::path(dir()) / "student.txt"); }
};

// A scripted console that notes what student.txt holds each time a screen
// asks for a typed line, so a test sees the file while entry is running.
class WatchingConsole : public console::ScriptConsole {
 public:
  // Hands the typed text on to the scripted console, which still does the reading; this class adds
  // nothing but the snapshots.
  explicit WatchingConsole(std::string_view input) : ScriptConsole(input) {}
  bool next_line(std::string& gbk_line) override {
    // The path is relative, so this sees the right file only while the test directory is the
    // working directory.
    std::ifstream in("student.txt", std::ios::binary);
    // The snapshot is taken before the line is handed over, so seen[0] is the file as it stood
    // when the first line was asked for. Text still waiting in a writer's buffer does not show up
    // here, which holds entry to flushing before it asks. A file that cannot be opened adds an
    // empty string.
    seen.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return ScriptConsole::next_line(gbk_line);
  }
  std::vector<std::string> seen;  // the file before each line was typed
};

// === renew_stu ===================================================================

using RenewStu = Students;

TEST_F(RenewStu, WritesTheHeaderAndOneLinePerStudentWithCrLf) {
  // The result tells whether input goes on, not whether the file was written: the failure tests
  // below expect true as well, and false comes when input ends during the pause.
  EXPECT_TRUE(students::renew_stu());
  EXPECT_EQ(student_file(), student_file_header) << "an empty table leaves the header alone";
  EXPECT_EQ(student_file().size(), 40u);

  put(zhang);
  EXPECT_TRUE(students::renew_stu());
  // The earlier call left a file with the header in it; one header in the result shows that the
  // rewrite starts the file afresh instead of adding to it.
  EXPECT_EQ(student_file(), file_of({zhang}));
  // The name's four GBK bytes stand between the first and the second tab.
  std::string f = student_file();
  // The search begins behind the 40 header bytes, so the tab it finds is the one that ends the
  // student number.
  std::size_t first_tab = f.find('\t', bytes(student_file_header));
  // Five bytes are the four of the name and the tab after it; a name padded or cut to another
  // length would fail here.
  EXPECT_EQ(f.substr(first_tab + 1, 5), "张三\t");

  put(li);
  put(wang);
  EXPECT_TRUE(students::renew_stu());
  EXPECT_EQ(student_file(), file_of({zhang, li, wang}));
  // No screen ran in between, so this covers the output of all three calls.
  EXPECT_EQ(output(), "") << "a rewrite that works says nothing";
  EXPECT_EQ(i, 2) << "the table is not changed";
}

TEST_F(RenewStu, CutsALongerFileDownToTheTable) {
  // The old content is longer than the new one, so a rewrite that overwrote from the start without
  // truncating would leave part of the old lines and the junk behind.
  write_file("student.txt", file_of({zhang, li, wang}) + "trailing junk");
  put(li);
  EXPECT_TRUE(students::renew_stu());
  EXPECT_EQ(student_file(), file_of({li}));
}

TEST_F(RenewStu, AFileThatCannotBeOpenedIsReportedAndWaitsForAKey) {
  make_file_a_directory();
  put(zhang);
  // Two lines are typed so that the second can show how much the pause consumes.
  type("key\nnext\n");
  EXPECT_TRUE(students::renew_stu());
  EXPECT_EQ(output(), line(open_failed) + paused) << readable(output());
  EXPECT_EQ(console().unread(), "next\n") << "the pause takes one line";
  // The student stays in the table although the file could not be written.
  EXPECT_EQ(i, 0);
  // The directory is still there, so the failed rewrite neither removed nor replaced what stood in
  // its way.
  EXPECT_TRUE(fs::is_directory(fs::path(dir()) / "student.txt"));
}

TEST_F(RenewStu, AWriteThatFailsIsReportedAndWaitsForAKey) {
  // Opening this file works and writing to it fails for lack of space. With buffered output such a
  // failure may not appear before the flush or the close, so the check has to come as late as
  // that.
  make_file_full();
  put(zhang);
  type("key\n");
  EXPECT_TRUE(students::renew_stu());
  EXPECT_EQ(output(), line(write_failed) + paused) << readable(output());
}

TEST_F(RenewStu, EndOfInputDuringTheFailurePauseIsTold) {
  make_file_a_directory();
  // With nothing typed, the pause after the failure report meets the end of input, and the false
  // result lets the caller end the run instead of going on to another screen.
  type("");
  EXPECT_FALSE(students::renew_stu());
}

// === input_stu ===================================================================

using InputStu = Students;

TEST_F(InputStu, OneStudentIsStoredWrittenAndTheMainMenuFollows) {
  // Two typed lines are enough: the seven values on one and the answer on the next. The end of the
  // visit has no pause of its own.
  EXPECT_EQ(run_one(Screen::input_stu, typed(zhang) + "n\n"), Screen::home);
  // The clear directly after the question shows that a rewrite that works adds no text to the
  // visit.
  EXPECT_EQ(output(), line(student_titles) + entry_question + cls) << readable(output());
  EXPECT_EQ(i, 0);
  EXPECT_EQ(at(0), zhang);
  EXPECT_EQ(student_file(), file_of({zhang}));
}

// The values are read as words, so spaces, tabs, line breaks and empty lines all separate them
// alike. The number stands alone on its line, two values share the next, and an empty line and
// leading spaces come before the age.
TEST_F(InputStu, ValuesMaySpreadOverSeveralLines) {
  EXPECT_EQ(run_one(Screen::input_stu, "2023001\n张三 男\n\n  19\t计算机 一班\n1380001\nn\n"),
            Screen::home);
  EXPECT_EQ(live(), std::vector<Student>{zhang});
}

TEST_F(InputStu, OnlyALowerCaseYGoesOn) {
  struct Case {
    const char* answer;
    int students;  // how many the visit ends with
  };
  // The answer is one character taken as it stands. In " y" that character is the space, and in an
  // empty line it is the line break, so both end the visit with one student.
  const Case cases[] = {
      {"y\n", 2}, {"Y\n", 1}, {"n\n", 1}, {"\n", 1}, {"1\n", 1}, {" y\n", 1}, {"N\n", 1},
  };
  for (const Case& c : cases) {
    // The table has to be emptied for each case, or zhang would be refused as a duplicate from the
    // second case on. The file needs no such care, because the rewrite at the end replaces it.
    records::reset_tables();
    // The second student is typed in every case; where the answer ends the visit, this text simply
    // stays unread.
    std::string input = typed(zhang) + c.answer + typed(li) + "n\n";
    EXPECT_EQ(run_one(Screen::input_stu, input), Screen::home) << c.answer;
    EXPECT_EQ(i + 1, c.students) << "answer " << readable(c.answer);
    std::string expected = line(student_titles) + entry_question;
    // A second accepted student brings a second question, which the final "n" answers.
    if (c.students == 2) expected += entry_question;
    EXPECT_EQ(output(), expected + cls) << readable(output());
    EXPECT_EQ(student_file(), file_of(live()));
  }
}

TEST_F(InputStu, TheAnswerIsTheFirstCharacterOfTheNextLine) {
  // Words after the seventh are discarded with the rest of their line, so
  // "extra" is neither the answer nor the next student number.
  EXPECT_EQ(run_one(Screen::input_stu, "2023001 张三 男 19 计算机 一班 1380001 extra\ny\n" +
                                           typed(li) + "n\n"),
            Screen::home);
  // Had "extra" been kept, its "e" would have been taken as the answer and the visit would have
  // ended with zhang alone.
  EXPECT_EQ(live(), (std::vector<Student>{zhang, li}));
}

// Only the "y" is taken from the answer's line. The rest of that line stays in the input, so the
// words read next are "es", 李四, 女 and so on, seven in all.
TEST_F(InputStu, YesGoesOnAndItsEsBecomesTheNextStudentNumber) {
  EXPECT_EQ(run_one(Screen::input_stu, typed(zhang) + "yes 李四 女 20 数学 二班 1380002\nn\n"),
            Screen::home);
  const Student es = {"es", "李四", "女", "20", "数学", "二班", "1380002"};
  EXPECT_EQ(live(), (std::vector<Student>{zhang, es}));
  EXPECT_EQ(output(), line(student_titles) + entry_question + entry_question + cls);
  EXPECT_EQ(student_file(), file_of({zhang, es}));
}

TEST_F(InputStu, AUsedNumberAsksForAllSevenValuesAgainUntilItIsNew) {
  // The third student first takes the second one's number, then the
  // first one's, which the interrupted check had already gone past.
  const Student third_try_1 = {"2023002", "甲", "a", "b", "c", "d", "e"};
  // With the table at 2023001 and 2023002, the first try meets position 1 and this one position 0.
  // The check must therefore begin again at the front for each new number.
  const Student third_try_2 = {"2023001", "乙", "f", "g", "h", "i", "j"};
  std::string input = typed(zhang) + "y\n" + typed(li) + "y\n" + typed(third_try_1) +
                      typed(third_try_2) + typed(wang) + "n\n";
  EXPECT_EQ(run_one(Screen::input_stu, input), Screen::home);
  // Three questions stand for three accepted students, and the two refusals between the second and
  // the third bring no question of their own.
  EXPECT_EQ(output(), line(student_titles) + entry_question + entry_question +
                          line(student_duplicate) + line(student_duplicate) + entry_question + cls)
      << readable(output());
  // The refused tries differ from wang in every field, so a value left over from either of them
  // would show here.
  EXPECT_EQ(live(), (std::vector<Student>{zhang, li, wang})) << "no value of a refused try stays";
  EXPECT_EQ(student_file(), file_of({zhang, li, wang}));
}

// Numbers are compared as whole byte strings. "ab01" is the beginning of "ab011", and "ab0" the
// beginning of "ab01", so a comparison limited to the length of either side would report a
// duplicate that is not one.
TEST_F(InputStu, NumbersDifferingOnlyInCaseAreDifferentStudents) {
  const Student lower = {"ab01", "张三", "男", "19", "计算机", "一班", "1"};
  const Student upper = {"AB01", "李四", "女", "20", "数学", "二班", "2"};
  const Student longer = {"ab011", "王五", "男", "21", "物理", "三班", "3"};
  const Student shorter = {"ab0", "赵六", "女", "22", "化学", "四班", "4"};
  std::string input = typed(lower) + "y\n" + typed(upper) + "y\n" + typed(longer) + "y\n" +
                      typed(shorter) + "n\n";
  EXPECT_EQ(run_one(Screen::input_stu, input), Screen::home);
  EXPECT_EQ(output().find(student_duplicate), std::string::npos) << readable(output());
  EXPECT_EQ(live(), (std::vector<Student>{lower, upper, longer, shorter}));
}

TEST_F(InputStu, AMissingOrEmptyFileGetsTheHeaderBeforeTheFirstRecord) {
  // The first round has no file at all and the second has one of zero bytes; both must end up
  // alike.
  for (bool empty_file : {false, true}) {
    records::reset_tables();
    // Clears away the file the first round wrote. In the first round there is nothing to remove,
    // which remove reports by its result and not by an exception.
    fs::remove(fs::path(dir()) / "student.txt");
    if (empty_file) write_file("student.txt", "");
    WatchingConsole typing(typed(zhang) + "y\n" + typed(li) + "n\n");
    // The screen is then run directly, so that it reads from this console and its snapshots belong
    // to this visit alone.
    console::use(typing);
    EXPECT_EQ(menus::run_one_screen(Screen::input_stu), Screen::home);
    // Lines typed: the first record, its answer, the second, its answer.
    ASSERT_EQ(typing.seen.size(), 4u);
    EXPECT_EQ(typing.seen[0], student_file_header) << "written before any value is typed";
    // The record is already in the file when the answer is asked for, so it does not depend on the
    // rewrite at the end of the visit.
    EXPECT_EQ(typing.seen[1], file_of({zhang})) << "appended before the question";
    // Index 3 is the request for the second answer, hence after the second record was appended.
    EXPECT_EQ(typing.seen[3], file_of({zhang, li})) << "appended in the next cycle";
    EXPECT_EQ(student_file(), file_of({zhang, li}));
  }
}

TEST_F(InputStu, AFileFromAnEarlierRunGetsNoSecondHeaderAndIsCutAtTheEnd) {
  const std::string earlier = file_of({li, wang, {"old", "旧", "x", "x", "x", "x", "x"}});
  // The file is filled but the table stays empty, so these three students are unknown to the visit
  // and take no part in its duplicate check.
  write_file("student.txt", earlier);
  WatchingConsole typing(typed(zhang) + "n\n");
  console::use(typing);
  EXPECT_EQ(menus::run_one_screen(Screen::input_stu), Screen::home);
  ASSERT_EQ(typing.seen.size(), 2u);
  EXPECT_EQ(typing.seen[0], earlier);
  // Had entry added a header of its own, it would stand between the old lines and the new one.
  EXPECT_EQ(typing.seen[1], earlier + file_line(zhang)) << "appended after the old lines";
  // The rewrite goes by the table, which holds zhang alone, so the lines of the earlier run
  // disappear when the visit ends.
  EXPECT_EQ(student_file(), file_of({zhang})) << "only the current table stays";
}

TEST_F(InputStu, OnlyTheFirstCharacterDecidesWhetherTheHeaderIsNeeded) {
  // A file that holds anything at all counts as having its header.
  write_file("student.txt", "x");
  WatchingConsole typing(typed(zhang) + "n\n");
  console::use(typing);
  EXPECT_EQ(menus::run_one_screen(Screen::input_stu), Screen::home);
  ASSERT_EQ(typing.seen.size(), 2u);
  // The new line follows the "x" directly, with neither a header nor a line break put in between.
  EXPECT_EQ(typing.seen[1], "x" + file_line(zhang));
  // The rewrite brings the file back to its regular form, whatever it began with.
  EXPECT_EQ(student_file(), file_of({zhang}));
}

TEST_F(InputStu, TheNextStudentsFollowThoseAlreadyInTheTable) {
  // This fills the table but writes no file, so the visit starts with two students in memory and
  // no student.txt.
  put_all({zhang, li});
  // The first seven values carry li's number and are refused; wang is then accepted at once and
  // goes to position 2.
  EXPECT_EQ(run_one(Screen::input_stu, typed(li) + typed(wang) + "n\n"), Screen::home);
  EXPECT_EQ(output(), line(student_titles) + line(student_duplicate) + entry_question + cls);
  EXPECT_EQ(live(), (std::vector<Student>{zhang, li, wang}));
  // The visit appended wang's line only. The lines of zhang and li come from the rewrite at its
  // end.
  EXPECT_EQ(student_file(), file_of({zhang, li, wang}));
}

TEST_F(InputStu, AValueTooLongForItsFieldIsAskedForAgain) {
  struct Case {
    int field;
    std::string too_long;
    std::string message;
  };
  // The limits count bytes, not characters: 张三丰 has three characters but six bytes, over the four
  // of a name, and 计算机科学 has ten bytes against eight. Each numeric text is one byte too long.
  const Case cases[] = {
      {0, "123456789", "\n学号过长（最多8字节），请重新输入："},
      {1, "张三丰", "\n姓名过长（最多4字节），请重新输入："},
      {1, "Annas", "\n姓名过长（最多4字节），请重新输入："},
      {2, "男男男男男", "\n性别过长（最多8字节），请重新输入："},
      {3, "123456789", "\n年龄过长（最多8字节），请重新输入："},
      {4, "计算机科学", "\n系别过长（最多8字节），请重新输入："},
      {5, "一二三四五", "\n班级过长（最多8字节），请重新输入："},
      {6, "138000000", "\n联系方式过长（最多8字节），请重新输入："},
  };
  for (const Case& c : cases) {
    records::reset_tables();
    Student first = zhang;
    // One value is spoiled and the six others fit, so exactly one message is expected.
    first[c.field] = c.too_long;
    // After the seven values the right one is typed alone, which shows that the other six are kept
    // and not asked for again.
    EXPECT_EQ(run_one(Screen::input_stu, typed(first) + zhang[c.field] + "\nn\n"), Screen::home);
    EXPECT_EQ(output(), line(student_titles) + c.message + entry_question + cls)
        << readable(output());
    EXPECT_EQ(live(), std::vector<Student>{zhang}) << c.too_long;
    EXPECT_EQ(student_file(), file_of({zhang}));
  }
}

TEST_F(InputStu, ValuesThatJustFitAreTakenAsTheyAre) {
  // Each value fills its field to the last byte: four characters of two bytes make eight, and
  // "Anna" makes the four of a name. This is the upper side of the limits tested above.
  const Student full = {"12345678", "Anna", "abcdefgh", "12345678", "四个汉字", "一二三四",
                        "8bytes!!"};
  const Student chinese_name = {"A1", "张三", "男", "1", "系", "班", "x"};
  EXPECT_EQ(run_one(Screen::input_stu, typed(full) + "y\n" + typed(chinese_name) + "n\n"),
            Screen::home);
  EXPECT_EQ(output(), line(student_titles) + entry_question + entry_question + cls)
      << readable(output());
  EXPECT_EQ(live(), (std::vector<Student>{full, chinese_name}));
}

// The seven values are read before the first length check, as the prompts come in field order
// after the whole line. 2023001 replaces the number, 李四 the name and 1380002 the contact; then the
// number turns out to be zhang's and a new line of seven begins.
TEST_F(InputStu, LengthChecksGoInFieldOrderAndBeforeTheNumberCheck) {
  put(zhang);
  // Name and contact too long; the number, once it fits, is a used one,
  // so all seven values are asked for again and checked again.
  std::string input =
      "123456789 张三丰 女 20 数学 二班 138000000\n2023001\n李四\n1380002\n"
      "2023002 李四四 女 20 数学 二班 1380002\n李四\nn\n";
  EXPECT_EQ(run_one(Screen::input_stu, input), Screen::home);
  // The order carries the test: number, name and contact first, then the duplicate, then the name
  // of the second try. A duplicate check made before the lengths were settled would put its text
  // elsewhere.
  EXPECT_EQ(output(), line(student_titles) + "\n学号过长（最多8字节），请重新输入：" +
                          "\n姓名过长（最多4字节），请重新输入：" +
                          "\n联系方式过长（最多8字节），请重新输入：" + line(student_duplicate) +
                          "\n姓名过长（最多4字节），请重新输入：" + entry_question + cls)
      << readable(output());
  EXPECT_EQ(live(), (std::vector<Student>{zhang, li}));
}

TEST_F(InputStu, TheRestOfTheLineIsDiscardedBeforeAValueIsAskedForAgain) {
  // "junk" stands on the line of the over-long value; it is not the name.
  EXPECT_EQ(run_one(Screen::input_stu, "2023001 张三丰 男 19 计算机 一班 1380001 junk\n张三\nn\n"),
            Screen::home);
  // The name typed on the next line completes the record, and the answer after it ends the visit.
  EXPECT_EQ(live(), std::vector<Student>{zhang});
}

TEST_F(InputStu, AFullTableTakesNoEleventhStudent) {
  std::vector<Student> ten;
  for (int n = 0; n < 10; ++n)
    ten.push_back({"S" + std::to_string(n), "名", "男", "19", "系", "班", std::to_string(n)});

  // Full on arrival: nothing is read but the key of the pause.
  put_all(ten);
  // The full table is noticed before any value is read, so the first typed line goes to the pause.
  EXPECT_EQ(run_one(Screen::input_stu, "key\nrest\n"), Screen::home);
  EXPECT_EQ(output(), line(student_titles) + line(table_full) + paused + cls) << readable(output());
  EXPECT_EQ(console().unread(), "rest\n");
  EXPECT_EQ(i, 9);
  // put_all wrote no file, so these ten lines come from the rewrite, which runs even though this
  // visit accepted nobody.
  EXPECT_EQ(student_file(), file_of(ten));

  // Filled up during the visit: the tenth is stored, then "y" meets the
  // full table.
  records::reset_tables();
  // The second part has to show what its own visit writes, so the file of the first part must go.
  fs::remove(fs::path(dir()) / "student.txt");
  // Nine students are put in directly, leaving one free slot for the visit to fill.
  put_all({ten.begin(), ten.end() - 1});
  // The tenth record is followed by "y", so the limit is met a second time inside the loop and not
  // on arrival; "key" answers the pause.
  EXPECT_EQ(run_one(Screen::input_stu, typed(ten.back()) + "y\nkey\n" + typed(zhang)), Screen::home);
  EXPECT_EQ(output(), line(student_titles) + entry_question + line(table_full) + paused + cls)
      << readable(output());
  EXPECT_EQ(live(), ten);
  EXPECT_EQ(student_file(), file_of(ten));
  // zhang's whole line is untouched, so the full table was noticed before another value was read.
  EXPECT_EQ(console().unread(), typed(zhang));
}

TEST_F(InputStu, EndOfInputDropsTheUnfinishedRecordAndKeepsTheAcceptedOnes) {
  struct Case {
    std::string input;
    std::vector<Student> kept;
    std::string output;
  };
  const std::string head = line(student_titles);
  const std::string q{entry_question};
  // The cases end the input at different points: before the first word, within a record, at the
  // question, within a second record, after a refused number, and where a value that was too long
  // is asked for again. In the third case zhang is kept, since his record was complete before the
  // question.
  const Case cases[] = {
      {"", {}, head},
      {"2023001 张三 男\n", {}, head},
      {typed(zhang), {zhang}, head + q},
      {typed(zhang) + "y\n2023002 李四\n", {zhang}, head + q},
      {typed(zhang) + "y\n2023001 李四 女 20 数学 二班 1380002\n2023003", {zhang},
       head + q + line(student_duplicate)},
      {"2023001 张三丰 男 19 计算机 一班 1380001\n", {},
       head + "\n姓名过长（最多4字节），请重新输入："},
  };
  for (const Case& c : cases) {
    records::reset_tables();
    // Without this, the lines of the case before would still be in the file and the header would
    // not be written anew.
    fs::remove(fs::path(dir()) / "student.txt");
    EXPECT_EQ(run_one(Screen::input_stu, c.input), Screen::end_of_run) << readable(c.input);
    // No clear closes the text, because the screen stops at the point where input ran out.
    EXPECT_EQ(output(), c.output) << readable(output());
    EXPECT_EQ(live(), c.kept) << readable(c.input);
    // Where nobody was accepted this is the header alone, which entry writes before it reads the
    // first value.
    EXPECT_EQ(student_file(), file_of(c.kept)) << readable(c.input);
  }
}

TEST_F(InputStu, EndOfInputSavesTheVisitOnlyWhenItAcceptedAStudent) {
  // An earlier run's file shows whether the rewrite ran.
  const std::string earlier = file_of({li, wang});
  write_file("student.txt", earlier);
  EXPECT_EQ(run_one(Screen::input_stu, "2023001 张三\n"), Screen::end_of_run);
  // The table is empty at this point, so a rewrite would have cut the file to its header and lost
  // li and wang.
  EXPECT_EQ(student_file(), earlier) << "nothing accepted, nothing rewritten";

  EXPECT_EQ(run_one(Screen::input_stu, typed(zhang) + "y\n2023002 李四\n"), Screen::end_of_run);
  EXPECT_EQ(live(), std::vector<Student>{zhang});
  // Now one student was accepted, so the rewrite runs although the second record broke off, and
  // the earlier lines give way to the table.
  EXPECT_EQ(student_file(), file_of({zhang}));
}

TEST_F(InputStu, AFileThatCannotBeOpenedReadsNothingAndLeadsHome) {
  make_file_a_directory();
  EXPECT_EQ(run_one(Screen::input_stu, "key\n" + typed(zhang)), Screen::home);
  // The titles are missing from the output: the file is tried before they are printed.
  EXPECT_EQ(output(), entry_open_failed + paused + cls) << readable(output());
  EXPECT_EQ(console().unread(), typed(zhang)) << "no record is read";
  EXPECT_EQ(i, -1);
}

TEST_F(InputStu, FailedWritesAreReportedAtTheLineAndAtTheRewrite) {
  // Reading from this device yields zero bytes, so the file does not look empty, and the first
  // failure expected is that of the record's own line.
  make_file_full();
  // The record, the key for the line's failure, the answer, the key for
  // the rewrite's failure.
  EXPECT_EQ(run_one(Screen::input_stu, typed(zhang) + "key\nn\nkey\n"), Screen::home);
  // Each failure has its own report and pause: the first stands between the record and the
  // question, the second between the answer and the final clear.
  EXPECT_EQ(output(), line(student_titles) + line(write_failed) + paused + entry_question +
                          line(write_failed) + paused + cls)
      << readable(output());
  // Four lines were typed and all four were used, so neither pause took more than its own.
  EXPECT_EQ(console().unread(), "");
  EXPECT_EQ(live(), std::vector<Student>{zhang}) << "the record stays in the table";
}

TEST_F(InputStu, AFileThatCannotBeReopenedStopsOnlyTheAppending) {
  // The file turns into a directory while the user answers the first
  // question: the second student is still taken, and the rewrite at the
  // end reports the trouble.
  class Swapping : public console::ScriptConsole {
   public:
    using ScriptConsole::ScriptConsole;
    bool next_line(std::string& l) override {
      // The first request is for zhang's record and the second for the answer, so by now his line
      // has been written. The swap falls between two appends, before the file is needed again.
      if (++lines == 2) {
        // The file must go first, because a directory cannot be created over an existing file.
        fs::remove("student.txt");
        fs::create_directory("student.txt");
      }
      return ScriptConsole::next_line(l);
    }
    // Counts the requests, and is raised before it is compared, so 2 means the second one.
    int lines = 0;
  };
  // The last typed line is for the pause after the failed rewrite; the failed reopening takes no
  // key.
  Swapping typing(typed(zhang) + "y\n" + typed(li) + "n\nkey\n");
  console::use(typing);
  EXPECT_EQ(menus::run_one_screen(Screen::input_stu), Screen::home);
  // The two questions follow each other directly: failing to reopen the file for the second record
  // is not reported. The text is taken from this console, since the screen wrote to it and not to
  // the fixture's own.
  EXPECT_EQ(typing.output(), line(student_titles) + entry_question + entry_question +
                                 line(open_failed) + paused + cls)
      << readable(typing.output());
  EXPECT_EQ(live(), (std::vector<Student>{zhang, li}));
}

// === search_stu, search_stu_id, search_stu_name ======================================

using SearchStu = Students;

TEST_F(SearchStu, TheModeMenuLeadsToTheTwoLookups) {
  struct Case {
    const char* answer;
    Screen next;
  };
  // The answer is read as a number, with spaces and empty lines before it skipped. An answer
  // outside 1 and 2, or one that is no number, gives search_stu itself, so the menu comes round
  // again through the screen that is run next.
  const Case cases[] = {
      {"1\n", Screen::search_stu_id},   {"2\n", Screen::search_stu_name},
      {" \n\n  2\n", Screen::search_stu_name},
      // Anything else shows the mode menu again.
      {"3\n", Screen::search_stu},      {"0\n", Screen::search_stu},
      {"x\n", Screen::search_stu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_one(Screen::search_stu, c.answer), c.next) << readable(c.answer);
    EXPECT_EQ(output(), cls + student_search_menu) << readable(output());
  }
}

TEST_F(SearchStu, ByNumberShowsTheStudentUnderA65DashRule) {
  put_all({zhang, li, wang});
  EXPECT_EQ(run_one(Screen::search_stu_id, "2023002\nkey\n"), Screen::stu_operate);
  // The clear after the prompt removes the typed number from view before the result appears; the
  // last one follows the pause.
  EXPECT_EQ(output(), cls + std::string(id_prompt) + cls + found +
                          student_block_header + rule_65 + row(li) + paused + cls)
      << readable(output());
  EXPECT_EQ(console().unread(), "");
}

TEST_F(SearchStu, ByNameShowsTheFirstBearerUnderA57DashRule) {
  const Student other_zhang = {"2023009", "张三", "女", "22", "化学", "四班", "1380009"};
  // The two bearers stand at positions 1 and 2, the one with the higher number first. The search
  // goes by table order, so 2023009 is shown and zhang, with 2023001, is not.
  put_all({li, other_zhang, zhang});
  EXPECT_EQ(run_one(Screen::search_stu_name, "张三\nkey\n"), Screen::stu_operate);
  EXPECT_EQ(output(), cls + std::string(name_prompt) + cls + found +
                          student_block_header + rule_57 + row(other_zhang) + paused + cls)
      << readable(output());
}

TEST_F(SearchStu, OnlyTheWholeExactTextIsFound) {
  const Student letters = {"ab12", "Anna", "女", "20", "数学", "二班", "1380004"};
  const Student eight = {"12345678", "王五", "男", "21", "物理", "三班", "1380003"};
  struct Case {
    Screen screen;
    const char* typed;
  };
  // The typed word is compared at full length. Cut to the field, 123456789 would become the stored
  // 12345678, and 张三丰 would become 张三, and both would wrongly be found.
  const Case cases[] = {
      {Screen::search_stu_id, "202300"},      // the beginning of a number
      {Screen::search_stu_id, "20230011"},    // a number and more
      {Screen::search_stu_id, "AB12"},        // the other case
      {Screen::search_stu_id, "123456789"},   // whole, not cut to the 8 that fit
      {Screen::search_stu_id, "张三"},        // a name is no number
      {Screen::search_stu_name, "张"},        // the first character of a name
      {Screen::search_stu_name, "张三丰"},    // not cut to the 4 bytes that fit
      {Screen::search_stu_name, "anna"},
      {Screen::search_stu_name, "2023001"},
  };
  put_all({zhang, letters, eight});
  for (const Case& c : cases) {
    EXPECT_EQ(run_one(c.screen, std::string(c.typed) + "\nkey\n"), Screen::stu_operate) << c.typed;
    bool by_id = c.screen == Screen::search_stu_id;
    // The two screens share their course but not the end of the refusal: the text for a number has
    // a line break and the one for a name has none.
    std::string expected = cls + std::string(by_id ? id_prompt : name_prompt) + cls +
                           (by_id ? line(no_such_id) : std::string(no_such_name)) + paused + cls;
    EXPECT_EQ(output(), expected) << readable(output());
  }
  // The same typed texts, exactly as stored, are found.
  for (auto [screen, text] : {std::pair{Screen::search_stu_id, "ab12"},
                              std::pair{Screen::search_stu_id, "12345678"},
                              std::pair{Screen::search_stu_name, "Anna"}}) {
    // These lookups show that the table does hold the texts the cases above come close to, so the
    // refusals are not due to missing records.
    run_one(screen, std::string(text) + "\nkey\n");
    EXPECT_NE(output().find(found), std::string::npos) << text;
  }
}

TEST_F(SearchStu, WithNoStudentsNothingIsFound) {
  // With i at -1 there is no position to compare, and the lookup ends in the usual refusal and not
  // in a text of its own.
  EXPECT_EQ(run_one(Screen::search_stu_id, "2023001\nkey\n"), Screen::stu_operate);
  EXPECT_EQ(output(), cls + std::string(id_prompt) + cls + line(no_such_id) + paused + cls);
  EXPECT_EQ(run_one(Screen::search_stu_name, "张三\nkey\n"), Screen::stu_operate);
  EXPECT_EQ(output(),
            cls + std::string(name_prompt) + cls + std::string(no_such_name) + paused + cls);
}

TEST_F(SearchStu, TextTypedAfterTheModeNumberIsDiscardedBeforeTheWord) {
  put_all({zhang, li});
  // The menu takes the 1 and leaves 2023001 on its line. Unless the lookup drops that rest, it
  // would find zhang without waiting for the number typed next.
  EXPECT_EQ(run_steps(Screen::search_stu, "1 2023001\n2023002\nkey\n", 2), Screen::stu_operate);
  EXPECT_NE(output().find(row(li)), std::string::npos) << readable(output());
  // Checked as well as li's row, because the wrong student being shown is the very thing that
  // leftover text would cause.
  EXPECT_EQ(output().find(row(zhang)), std::string::npos) << readable(output());
}

TEST_F(SearchStu, EndOfInputEndsTheRun) {
  put(zhang);
  EXPECT_EQ(run_one(Screen::search_stu_id, ""), Screen::end_of_run);
  // The prompt is already out when input ends, and the clear that normally follows the typed
  // number is not printed.
  EXPECT_EQ(output(), cls + std::string(id_prompt));
  // A line of blanks holds no number, so the reading runs on to the end of input and the menu does
  // not come round again.
  EXPECT_EQ(run_one(Screen::search_stu, " \n"), Screen::end_of_run);
  // Ending at the pause: its request is out, and no line break follows.
  EXPECT_EQ(run_one(Screen::search_stu_name, "张三\n"), Screen::end_of_run);
  // pause_prompt stands here in place of paused, and the closing clear is absent too, since the
  // pause was not completed.
  EXPECT_EQ(output(), cls + std::string(name_prompt) + cls + found +
                          student_block_header + rule_57 + row(zhang) + pause_prompt)
      << readable(output());
}

// === show_stu ====================================================================

using ShowStu = Students;

TEST_F(ShowStu, WithNoStudentsItSaysSoWithoutClearingFirst) {
  EXPECT_EQ(run_one(Screen::show_stu, "key\n"), Screen::stu_operate);
  // The text is followed by a pause and then the clear, so it can be read before the student menu
  // takes its place.
  EXPECT_EQ(output(), line(nothing_entered) + paused + cls) << readable(output());
}

TEST_F(ShowStu, ListsEveryStudentWithEmptyLinesBetweenRowsAndOffersItsMenu) {
  put_all({zhang, li, wang});
  struct Case {
    const char* answer;
    Screen next;
    bool clears;
  };
  // Answers 1 and 2 leave the list on the console, so the next screen asks for a number while the
  // rows can still be seen. The other answers clear it on the way back to the student menu.
  const Case cases[] = {
      {"1\n", Screen::edit_stu, false},    {"2\n", Screen::delete_stu, false},
      {"3\n", Screen::stu_operate, true},  {"0\n", Screen::stu_operate, true},
      {"9\n", Screen::stu_operate, true},  {"x\n", Screen::stu_operate, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_one(Screen::show_stu, c.answer), c.next) << c.answer;
    EXPECT_EQ(output(), list_of({zhang, li, wang}) + (c.clears ? cls : "")) << readable(output());
  }
  // Between two rows: the line break that ends one, the one that begins
  // the next, so one empty line.
  EXPECT_NE(list_of({zhang, li}).find(tabbed(zhang) + "\n\n\t" + tabbed(li) + "\n"),
            std::string::npos);
}

TEST_F(ShowStu, TextTypedAheadDoesNotReachTheListMenu) {
  put(zhang);
  // The student menu takes 3; the 2 after it on its line is discarded, so
  // the list's answer is the 1 typed on the next line.
  EXPECT_EQ(run_steps(Screen::stu_operate, "3 2\n1\n", 2), Screen::edit_stu);
}

TEST_F(ShowStu, EndOfInputEndsTheRun) {
  // With no students, the end of input is met at the pause; after the put it is met at the list
  // menu. Both lead to the end of the run.
  EXPECT_EQ(run_one(Screen::show_stu, ""), Screen::end_of_run);
  put(zhang);
  EXPECT_EQ(run_one(Screen::show_stu, ""), Screen::end_of_run);
}

// === edit_stu ====================================================================

using EditStu = Students;

// The edit screen after the list: the line break of the list's answer is
// the character it drops before the key.
std::string edit_start(const Student& before) {
  // The prompt is followed by a clear once the number is found, so the list is gone and the former
  // values are shown alone above the request for the new ones.
  return student_key_prompt + cls + student_block_header + rule_57 + row(before) + before_change;
}
// Edits end with this text. It begins with a clear, so a message printed before it stays readable
// only if a pause comes first.
std::string done_after_clear() { return cls + line(done) + paused + cls; }

TEST_F(EditStu, ReplacesAllSevenValuesAndRewritesTheFile) {
  put_all({zhang, li, wang});
  const Student changed = {"2023020", "赵六", "女", "22", "化学", "四班", "1390002"};
  // The leading line break stands for the one left over from the list's answer. Without it the
  // first digit of the number would be dropped instead.
  EXPECT_EQ(run_one(Screen::edit_stu, "\n2023002\n" + typed(changed) + "key\n"), Screen::stu_operate);
  EXPECT_EQ(output(), edit_start(li) + done_after_clear()) << readable(output());
  // The changed student stays at position 1, so the selections that refer to students by position
  // still fit.
  EXPECT_EQ(live(), (std::vector<Student>{zhang, changed, wang}));
  EXPECT_EQ(student_file(), file_of({zhang, changed, wang}));
}

TEST_F(EditStu, FromTheListTheKeyMayFollowSpaces) {
  put_all({zhang, li});
  const Student changed = {"2023002", "新名", "女", "22", "化学", "四班", "1390002"};
  // The answer 1 leaves its line break, which is the character dropped. The spaces are then
  // skipped, and the words after the number must go, or "ignored" would become the new student
  // number.
  EXPECT_EQ(run_steps(Screen::show_stu, "1\n   2023002 ignored words\n" + typed(changed) + "key\n", 2),
            Screen::stu_operate);
  EXPECT_EQ(output(), list_of({zhang, li}) + edit_start(li) + done_after_clear())
      << readable(output());
  EXPECT_EQ(live(), (std::vector<Student>{zhang, changed})) << "the rest of the key's line is dropped";
}

TEST_F(EditStu, TheCharacterAfterTheListAnswerIsDroppedBeforeTheKey) {
  put_all({zhang, li});
  const Student changed = {"2023020", "新名", "女", "22", "化学", "四班", "1390002"};
  // Reading the answer stops at the x, which is then the one character dropped, so the number
  // begins at its first digit.
  EXPECT_EQ(run_steps(Screen::show_stu, "1x2023002\n" + typed(changed) + "key\n", 2),
            Screen::stu_operate);
  EXPECT_EQ(live(), (std::vector<Student>{zhang, changed}));
}

TEST_F(EditStu, KeepingTheFormerNumberIsAccepted) {
  put_all({zhang, li});
  const Student same_number = {"2023002", "新名", "女", "22", "化学", "四班", "1390002"};
  // The new number equals the one stored at the position being edited. The duplicate check has to
  // pass over that position, or a student could not be changed without getting a new number.
  EXPECT_EQ(run_one(Screen::edit_stu, "\n2023002\n" + typed(same_number) + "key\n"),
            Screen::stu_operate);
  EXPECT_EQ(output(), edit_start(li) + done_after_clear()) << readable(output());
  EXPECT_EQ(at(1), same_number);
}

TEST_F(EditStu, AnotherStudentsNumberAsksForTheNumberAloneUntilItIsFree) {
  put_all({zhang, li, wang});
  // First the third student's number, then the first one's, which the
  // interrupted check had passed.
  const Student changed = {"2023003", "新名", "女", "22", "化学", "四班", "1390002"};
  // After the seven values, numbers alone are typed. 2023003 meets position 2, 2023001 meets
  // position 0, and 2023020 is free.
  std::string input = "\n2023002\n" + typed(changed) + "2023001\n2023020\nkey\n";
  EXPECT_EQ(run_one(Screen::edit_stu, input), Screen::stu_operate);
  EXPECT_EQ(output(), edit_start(li) + std::string(key_in_use) + std::string(key_in_use) +
                          done_after_clear())
      << readable(output());
  Student expected = changed;
  expected[0] = "2023020";
  EXPECT_EQ(live(), (std::vector<Student>{zhang, expected, wang})) << "the six other values stay";
  EXPECT_EQ(student_file(), file_of({zhang, expected, wang}));
}

TEST_F(EditStu, TooLongValuesAndATooLongRetypedNumberAreAskedForAgain) {
  put_all({zhang, li});
  // The name is put right first, then 2023001 is found to be zhang's. The number typed for it,
  // nine bytes long, goes through the length check again before 2023009 is taken.
  std::string input = "\n2023002\n2023001 李四四 女 20 数学 二班 1380002\n李四\n123456789\n2023009\nkey\n";
  EXPECT_EQ(run_one(Screen::edit_stu, input), Screen::stu_operate);
  EXPECT_EQ(output(), edit_start(li) + "\n姓名过长（最多4字节），请重新输入：" +
                          std::string(key_in_use) + "\n学号过长（最多8字节），请重新输入：" +
                          done_after_clear())
      << readable(output());
  Student expected = li;
  expected[0] = "2023009";
  EXPECT_EQ(at(1), expected);
}

TEST_F(EditStu, ANumberNoStudentHasChangesNothing) {
  put_all({zhang, li});
  // The keys are one nobody has, the beginning of a number, a number with a digit more, and a
  // number with text after it, so that a match on a part would show.
  for (const char* key : {"2023009", "202300", "20230011", "2023001x9"}) {
    EXPECT_EQ(run_one(Screen::edit_stu, std::string("\n") + key + "\nkey\n"), Screen::stu_operate);
    // Here no clear follows the prompt, unlike after a number that is found, so the refusal
    // appears below it.
    EXPECT_EQ(output(), student_key_prompt + line(key_missing) + paused + cls)
        << readable(output());
  }
  EXPECT_EQ(live(), (std::vector<Student>{zhang, li}));
  // The table was filled without writing a file, so a file found here could come only from a
  // rewrite.
  EXPECT_FALSE(student_file_exists()) << "nothing to rewrite";
}

TEST_F(EditStu, EndOfInputLeavesTheRecordAsItWas) {
  put_all({zhang, li});
  // The inputs break off before the dropped character, before the key, before the new values,
  // among them, and at the request for another number. In the last case seven values have been
  // read, so they must be held apart from the record until the number is accepted.
  for (const char* input : {"", "\n", "\n2023002\n", "\n2023002\n2023020 新名 女\n",
                            "\n2023002\n2023001 新名 女 22 化学 四班 1390002\n"}) {
    EXPECT_EQ(run_one(Screen::edit_stu, input), Screen::end_of_run) << readable(input);
    EXPECT_EQ(live(), (std::vector<Student>{zhang, li})) << readable(input);
  }
  EXPECT_FALSE(student_file_exists());
}

TEST_F(EditStu, AFailedRewriteIsShownBeforeTheSuccessText) {
  put_all({zhang, li});
  make_file_a_directory();
  const Student changed = {"2023020", "赵六", "女", "22", "化学", "四班", "1390002"};
  // Two keys are typed, one for the pause after the failed rewrite and one for the pause after the
  // success text.
  EXPECT_EQ(run_one(Screen::edit_stu, "\n2023002\n" + typed(changed) + "key\nkey\n"),
            Screen::stu_operate);
  // The pause comes before the clear that opens the success text; without it the report would be
  // wiped before it could be read.
  EXPECT_EQ(output(), edit_start(li) + line(open_failed) + paused + done_after_clear())
      << readable(output());
  EXPECT_EQ(at(1), changed) << "the change stays in the table";
}

// === delete_stu ==================================================================

class DeleteStu : public Students {
 protected:
  // Three courses whose people match the given (s, c) selections.
  static void select_pairs(const std::vector<std::pair<int, int>>& pairs) {
    // Like i, this is a last position, so 2 gives three courses.
    records::j = 2;
    // Starts the counts from nothing, so that they come from the pairs below alone and not from an
    // earlier case.
    for (auto& c : records::cou) c.people = 0;
    records::x = -1;
    for (auto [s, c] : pairs) {
      records::x += 1;
      records::sel[records::x] = {s, c};
      // Keeps the rule that a course's people equals the number of selections naming it. For
      // {0,0}, {0,2}, {0,0} the counts are 2, 0 and 1.
      records::cou[c].people += 1;
    }
  }
  static std::vector<std::pair<int, int>> selections() {
    std::vector<std::pair<int, int>> out;
    // The bound is inclusive and x is -1 without selections, so the result is then empty.
    for (int a = 0; a <= records::x; ++a) out.emplace_back(records::sel[a].s, records::sel[a].c);
    return out;
  }
  static std::vector<int> people() {
    return {records::cou[0].people, records::cou[1].people, records::cou[2].people};
  }
};

TEST_F(DeleteStu, RemovingTheOnlyStudentClearsOnceAndLeavesTheHeader) {
  put(zhang);
  // Course 0 is named twice, so its count must fall by two and not merely by one for the student.
  select_pairs({{0, 0}, {0, 2}, {0, 0}});
  EXPECT_EQ(run_one(Screen::delete_stu, "\n2023001\nkey\n"), Screen::stu_operate);
  // One clear stands before the success text here; with other students left there are two.
  EXPECT_EQ(output(), student_key_prompt + cls + line(done) + paused + cls)
      << readable(output());
  EXPECT_EQ(i, -1);
  EXPECT_EQ(records::x, -1);
  EXPECT_EQ(people(), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(student_file(), student_file_header);
  EXPECT_EQ(student_file().size(), 40u);
}

TEST_F(DeleteStu, RemovingOneOfSeveralClearsTwiceAndMovesTheOthersDown) {
  put_all({zhang, li, wang});
  EXPECT_EQ(run_one(Screen::delete_stu, "\n2023001\nkey\n"), Screen::stu_operate);
  EXPECT_EQ(output(), student_key_prompt + cls + cls + line(done) + paused + cls)
      << readable(output());
  // The order of those who stay is kept: li moves from position 1 to 0 and wang from 2 to 1.
  EXPECT_EQ(live(), (std::vector<Student>{li, wang}));
  EXPECT_EQ(student_file(), file_of({li, wang}));
}

TEST_F(DeleteStu, TheStudentsSelectionsGoAndTheOthersFollowTheirStudents) {
  struct Case {
    const char* what;
    const char* key;
    std::vector<std::pair<int, int>> before, after;
    std::vector<int> people_after;
    std::vector<Student> students_after;
  };
  // In the first case position 0 goes. {0,0} and {0,2} are dropped, {1,1} becomes {0,1} and {2,0}
  // becomes {1,0}, so the counts go from 2, 1, 1 to 1, 1, 0. Selections of students before the
  // removed one keep their number, as {0,1} does in the third case.
  const Case cases[] = {
      {"first of three, with two selections",
       "2023001",
       {{0, 0}, {1, 1}, {2, 0}, {0, 2}},
       {{0, 1}, {1, 0}},
       {1, 1, 0},
       {li, wang}},
      {"two selections of one course",
       "2023002",
       {{1, 2}, {0, 0}, {1, 2}},
       {{0, 0}},
       {1, 0, 0},
       {zhang, wang}},
      {"selections at 0 and 2 of four",
       "2023002",
       {{1, 0}, {0, 1}, {1, 2}, {2, 2}},
       {{0, 1}, {1, 2}},
       {0, 1, 1},
       {zhang, wang}},
      {"no selections of its own: only the renumbering",
       "2023001",
       {{1, 0}, {2, 1}, {2, 2}},
       {{0, 0}, {1, 1}, {1, 2}},
       {1, 1, 1},
       {li, wang}},
      {"the last student",
       "2023003",
       {{2, 0}, {0, 1}, {1, 1}},
       {{0, 1}, {1, 1}},
       {0, 2, 0},
       {zhang, li}},
      {"no selections at all", "2023002", {}, {}, {0, 0, 0}, {zhang, wang}},
  };
  for (const Case& c : cases) {
    records::reset_tables();
    put_all({zhang, li, wang});
    // Comes after the students because the pairs refer to their positions; it changes neither the
    // students nor i.
    select_pairs(c.before);
    EXPECT_EQ(run_one(Screen::delete_stu, std::string("\n") + c.key + "\nkey\n"), Screen::stu_operate)
        << c.what;
    // Compared as a list, so the selections that stay must also keep their order.
    EXPECT_EQ(selections(), c.after) << c.what;
    EXPECT_EQ(people(), c.people_after) << c.what;
    EXPECT_EQ(live(), c.students_after) << c.what;
    EXPECT_EQ(student_file(), file_of(c.students_after)) << c.what;
  }
}

TEST_F(DeleteStu, TheKeyMayStandOnTheLineOfTheListAnswer) {
  // The removal screen discards nothing typed ahead: one character goes,
  // then the key is read as a word.
  put_all({zhang, li});
  // The 2 is the answer, the first of the three spaces is the dropped character, and the other two
  // are skipped in front of the word.
  EXPECT_EQ(run_steps(Screen::show_stu, "2   2023002\nkey\n", 2), Screen::stu_operate);
  EXPECT_EQ(output(), list_of({zhang, li}) + student_key_prompt + cls + cls + line(done) +
                          paused + cls)
      << readable(output());
  EXPECT_EQ(live(), std::vector<Student>{zhang});
}

TEST_F(DeleteStu, ExactlyOneCharacterGoesBeforeTheKey) {
  struct Case {
    const char* input;  // from the list's answer on
    std::vector<Student> after;
  };
  // In the second case the key becomes "x2023002", which no student has, so both remain and "key"
  // serves the pause after the refusal.
  const Case cases[] = {
      {"2x2023002\nkey\n", {zhang}},           // the x is dropped
      {"2\nx2023002\nkey\n", {zhang, li}},     // the line break is dropped, not the x
      {"2\n\n2023002\nkey\n", {zhang}},        // the key is read as a word
  };
  for (const Case& c : cases) {
    records::reset_tables();
    put_all({zhang, li});
    EXPECT_EQ(run_steps(Screen::show_stu, c.input, 2), Screen::stu_operate) << readable(c.input);
    EXPECT_EQ(live(), c.after) << readable(c.input);
  }
}

TEST_F(DeleteStu, ANumberNoStudentHasChangesNothing) {
  put_all({zhang, li});
  // Gives the refused removals something to spoil: dropped or renumbered selections would show
  // below.
  select_pairs({{0, 0}, {1, 1}});
  // The last key is longer than a number may be. It has to be refused like the others and not cut
  // to fit.
  for (const char* key : {"2023009", "2023", "2023001a", "123456789012"}) {
    EXPECT_EQ(run_one(Screen::delete_stu, std::string("\n") + key + "\nkey\n"), Screen::stu_operate);
    EXPECT_EQ(output(), student_key_prompt + line(key_missing) + paused + cls)
        << readable(output());
  }
  EXPECT_EQ(live(), (std::vector<Student>{zhang, li}));
  EXPECT_EQ(selections(), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}}));
  EXPECT_FALSE(student_file_exists());
}

TEST_F(DeleteStu, AFailedRewriteStaysInViewOnlyWhenTheLastStudentGoes) {
  make_file_a_directory();
  put(zhang);
  EXPECT_EQ(run_one(Screen::delete_stu, "\n2023001\nkey\nkey\n"), Screen::stu_operate);
  // The rewrite comes after the single clear, and the success text follows the pause without
  // another, so the report is still on view above it.
  EXPECT_EQ(output(), student_key_prompt + cls + line(open_failed) + paused + line(done) +
                          paused + cls)
      << readable(output());
  EXPECT_EQ(i, -1);

  // The table is empty again after the first removal, so these two start at position 0, while the
  // directory still blocks the file.
  put_all({zhang, li});
  EXPECT_EQ(run_one(Screen::delete_stu, "\n2023001\nkey\nkey\n"), Screen::stu_operate);
  // With a student left, the second clear falls between the failure's pause and the success text,
  // so the report is gone by then.
  EXPECT_EQ(output(), student_key_prompt + cls + line(open_failed) + paused + cls + line(done) +
                          paused + cls)
      << readable(output());
  EXPECT_EQ(live(), std::vector<Student>{li});
}

TEST_F(DeleteStu, EndOfInputBeforeTheKeyChangesNothing) {
  put(zhang);
  // The first input ends before the character to be dropped, the second after it and before the
  // key.
  for (const char* input : {"", "\n"}) {
    EXPECT_EQ(run_one(Screen::delete_stu, input), Screen::end_of_run) << readable(input);
    EXPECT_EQ(i, 0);
  }
}

}  // namespace
