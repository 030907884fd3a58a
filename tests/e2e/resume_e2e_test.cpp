// The real program with --resume: a run that picks up where the last one
// stopped. The round trip through the three files, the files a start
// refuses (with its message on standard error, status 2, and nothing
// changed), runs ended by end of input or a signal, and the default run,
// which never touches select.txt.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "encodings.h"
#include "expected_records.h"
#include "expected_texts.h"
#include "pipe_partner.h"
#include "run_program.h"
#include "scripted_session.h"
#include "typed_sessions.h"

namespace {

using testing_support::Invocation;
using testing_support::PipePartner;
using testing_support::ProgramDir;
using testing_support::ProgramRun;
using testing_support::readable;

namespace fs = std::filesystem;
using namespace expected;

const std::vector<std::string> resume = {"--resume"};

std::string loaded(int students, int courses, int selections) {
  return "已载入学生 " + std::to_string(students) + " 条、课程 " + std::to_string(courses) +
      " 条、选课记录 " + std::to_string(selections) + " 条。\n";
}

// --- What a user types ---------------------------------------------------------

std::string enter(const char* menu, const std::vector<std::string>& lines) {
  std::string in = std::string(menu) + "\n1\n";
  for (std::size_t n = 0; n < lines.size(); ++n)
    in += lines[n] + (n + 1 < lines.size() ? "y\n" : "n\n");
  return in;
}

const Student t2_li = {"T2", "李四", "女", "20", "数学系", "二班", "1002"};

// Three students, two courses, four selections; then the second student
// gets a new number and the third is removed with his selection.
const std::string first_session = enter("1", {typed(s1_zhang), typed(s2_li), typed(s3_wang)}) +
    enter("2", {typed(c1_math), typed(c2_english)}) + choice_typed("S1", "C1") +
    choice_typed("S2", "C1") + choice_typed("S3", "C2") + choice_typed("S1", "C2") +
    "1\n3\n1\nS2\n" + typed(t2_li) + "\n4\n" + "1\n3\n2\nS3\n\n4\n" + "5\n";

TEST(Resume, TheNextRunStartsWithEveryRecordAndSelectionTheLastOneLeft) {
  ProgramDir dir;
  ProgramRun first = dir.run_with(resume, first_session);
  ASSERT_EQ(first.exit_status, 0) << first.err;
  EXPECT_TRUE(first.out.starts_with(start + loaded(0, 0, 0) + home_menu)) << readable(first.out);
  const std::string selections = "学号\t课程号\r\nS1\tC1\r\nT2\tC1\r\nS1\tC2\r\n";
  EXPECT_EQ(dir.file("select.txt"), selections);
  EXPECT_EQ(dir.file("student.txt"), file_of({s1_zhang, t2_li}));
  // Choosing rewrote no course.txt: its counts lag, and are not trusted.
  EXPECT_EQ(dir.file("course.txt"), file_of({{c1_math, 0}, {c2_english, 0}}));
  const std::map<std::string, std::string> left = dir.files();

  // The statistics, the student list and the course list, then the exit.
  ProgramRun second = dir.run_with(resume, "4\n\n1\n3\n3\n4\n2\n3\n3\n4\n5\n");
  ASSERT_EQ(second.exit_status, 0) << second.err;
  const std::string course_list =
      cls + course_block_header + rule_61 + row7(c1_math, 2) + row7(c2_english, 1) + list_menu;
  EXPECT_EQ(second.out,
            start + loaded(2, 2, 3) + home_menu + cls +
                statistics(2, 2,
                           {shown(s1_zhang, c1_math), shown(t2_li, c1_math),
                            shown(s1_zhang, c2_english)}) +
                paused + cls + home_menu + cls + student_menu + cls + list_of({s1_zhang, t2_li}) +
                cls + student_menu + cls + home_menu + cls + course_menu + cls + course_list + cls +
                course_menu + cls + home_menu + bye_and_reset)
      << readable(second.out);
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(dir.files(), left) << "a run that changes nothing rewrites nothing";
}

TEST(Resume, EntryGoesOnAfterTheLastLoadedRecordAndTheSummaryFollowsTheLocale) {
  ProgramDir dir;
  ASSERT_EQ(dir.run_with(resume, enter("1", {typed(s1_zhang)}) + "5\n").exit_status, 0);
  // The same number again is refused: the loaded student holds it.
  ProgramRun again = dir.run_with(resume, enter("1", {typed(s1_zhang) + typed(s2_li)}) + "5\n");
  EXPECT_NE(again.out.find(student_duplicate_line), std::string::npos) << readable(again.out);
  EXPECT_EQ(dir.file("student.txt"), file_of({s1_zhang, s2_li}));
  ProgramRun utf8 = dir.run_with(resume, "5\n", "C.UTF-8");
  EXPECT_TRUE(utf8.out.starts_with(
      std::string(start) + testing_support::u8s(u8"已载入学生 2 条、课程 0 条、选课记录 0 条。\n")))
      << utf8.out;
}

// --- Files a start refuses -------------------------------------------------------

const std::string students_ok = file_of({s1_zhang, s2_li});
const std::string courses_ok = file_of({{c1_math, 1}});
const std::string selections_ok = "学号\t课程号\r\nS1\tC1\r\n";

TEST(Resume, AFileThatIsNotWhatTheProgramWritesStopsTheStartAndChangesNothing) {
  std::string eleven = student_file_header;
  for (int n = 0; n < 11; ++n) eleven += "S" + std::to_string(n) + "\ta\tb\tc\td\te\tf\r\n";
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;  // "" for a directory in the file's place
    std::string message;
  };
  const Case cases[] = {
      {"a wrong header", "student.txt", "学号\t姓名\r\n",
       "student.txt 第1行：表头不对（文件须为GBK或UTF-8编码）"},
      {"a UTF-8 value that GBK cannot hold", "student.txt",
       testing_support::gbk_to_utf8(student_file_header) + "S1\t" + testing_support::u8s(u8"김철") +
           "\t男\t19\t计算机\t一班\t1001\r\n",
       "student.txt 第2行：姓名含GBK无法表示的字符（文件按UTF-8读取）"},
      {"a missing field", "student.txt",
       std::string(student_file_header) + "S1\t张三\t男\t19\t计算机\t一班\r\n",
       "student.txt 第2行：应有7栏，实有6栏"},
      {"an over-long value", "student.txt",
       std::string(student_file_header) + "S1\t张三丰\t男\t19\t计算机\t一班\t1001\r\n",
       "student.txt 第2行：姓名过长（最多4字节；可用 --width 放宽）"},
      {"a duplicate key", "course.txt", courses_ok + "C1\t物理\t选修\t32\t2\t秋\t\t0\r\n",
       "course.txt 第3行：代码重复"},
      {"eleven records", "student.txt", eleven,
       "student.txt 第12行：记录超过10条（可用 --capacity 放宽）"},
      {"a selection naming an unknown student", "select.txt", selections_ok + "S9\tC1\r\n",
       "select.txt 第3行：没有学号为S9的学生"},
      {"GBK cut in the middle of a character", "student.txt",
       std::string(student_file_header) + "S1\t张\xd5\t男\t19\t计算机\t一班\t1001\r\n",
       "student.txt 第2行：姓名不是有效的GBK文字"},
      {"an escape byte inside a field", "course.txt",
       std::string(course_file_header) + "C1\t数\x1b[2J\t必修\t64\t4\t秋\t\t1\r\n",
       "course.txt 第2行：名称含控制字符"},
      {"a directory", "select.txt", "", "select.txt：不是普通文件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDir dir;
    dir.write_file("student.txt", students_ok);
    dir.write_file("course.txt", courses_ok);
    dir.write_file("select.txt", selections_ok);
    fs::remove(fs::path(dir.path()) / c.file);
    if (c.bytes.empty())
      fs::create_directory(fs::path(dir.path()) / c.file);
    else
      dir.write_file(c.file, c.bytes);
    const std::map<std::string, std::string> before = dir.files();

    ProgramRun refused = dir.run_with(resume, "1\n1\n" + typed(wang) + "n\n5\n");
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_EQ(refused.out, "") << "no screen, no colour: " << readable(refused.out);
    EXPECT_EQ(refused.err, "course-select: " + c.message + "\n") << readable(refused.err);
    EXPECT_EQ(dir.files(), before);
  }
}

TEST(Resume, MissingOrEmptyFilesAndFilesEditedByHandAreAccepted) {
  struct Case {
    const char* what;
    std::string students;  // "-" for no file at all
    std::string summary;
  };
  const Case cases[] = {
      {"no files at all", "-", loaded(0, 0, 0)},
      {"an empty file", "", loaded(0, 0, 0)},
      {"a header alone", student_file_header, loaded(0, 0, 0)},
      {"LF line ends and no line end at the last line",
       "学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\nS1\t张三\t男\t19\t计算机\t一班\t1001",
       loaded(1, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDir dir;
    if (c.students != "-") dir.write_file("student.txt", c.students);
    ProgramRun started = dir.run_with(resume, "5\n");
    EXPECT_EQ(started.exit_status, 0) << started.err;
    EXPECT_EQ(started.out, start + c.summary + home_menu + bye_and_reset) << readable(started.out);
  }
}

// Files that an editor saved as UTF-8, with or without a byte-order mark and
// with empty lines at their end, load as the same tables; the first change
// writes its files in GBK, and the next start loads them again.
TEST(Resume, FilesSavedAsUtf8ByAnEditorLoadAndTheNextSaveWritesGbk) {
  using testing_support::gbk_to_utf8;
  const std::string mark = testing_support::u8s(u8"\uFEFF");
  auto lf_only = [](std::string s) {
    std::erase(s, '\r');
    return s;
  };
  struct Case {
    const char* what;
    std::string prefix;  // before each file's UTF-8
    bool lf_only;
    std::string suffix;  // after it
  };
  const Case cases[] = {
      {"UTF-8", "", false, ""},
      {"UTF-8 with a byte-order mark", mark, false, ""},
      {"UTF-8 with empty lines at the end", "", false, "\r\n\r\n"},
      {"UTF-8 with a mark, LF alone and empty lines at the end", mark, true, "\n\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto edited = [&](const std::string& gbk) {
      return c.prefix + gbk_to_utf8(c.lf_only ? lf_only(gbk) : gbk) + c.suffix;
    };
    ProgramDir dir;
    dir.write_file("student.txt", edited(students_ok));
    dir.write_file("course.txt", edited(courses_ok));
    dir.write_file("select.txt", edited(selections_ok + "S2\tC1\r\n"));

    // S2 becomes T2: student.txt and select.txt are rewritten.
    ProgramRun edit = dir.run_with(resume, "1\n3\n1\nS2\n" + typed(t2_li) + "\n4\n5\n");
    ASSERT_EQ(edit.exit_status, 0) << readable(edit.err);
    EXPECT_TRUE(edit.out.starts_with(start + loaded(2, 1, 2))) << readable(edit.out);
    EXPECT_EQ(dir.file("student.txt"), file_of({s1_zhang, t2_li}));
    EXPECT_EQ(dir.file("select.txt"), selections_ok + "T2\tC1\r\n");

    ProgramRun next = dir.run_with(resume, "4\n\n5\n");
    EXPECT_EQ(next.exit_status, 0) << readable(next.err);
    EXPECT_TRUE(
        next.out.starts_with(start + loaded(2, 1, 2) + home_menu + cls +
                             statistics(2, 1, {shown(s1_zhang, c1_math), shown(t2_li, c1_math)})))
        << readable(next.out);
  }
}

// --- Typed values the next start would refuse -----------------------------------

// What a user may type by mistake into a value: keys that send control
// bytes, and text in another encoding than the locale's. A resumed run
// asks for such a value again, saying why; whatever it stores, the next
// start loads.
TEST(Resume, ATypedValueTheNextStartWouldRefuseIsAskedForAgain) {
  using testing_support::u8s;
  const std::string control = "\n系别含控制字符，请重新输入：";
  const std::string not_gbk = "\n系别不是有效的GBK文字，请重新输入：";
  struct Case {
    const char* what;
    std::string locale;
    std::string department;  // typed as the student's department, in the locale's encoding
    std::string refusal;     // in GBK; "" when the value is stored
    std::string stored;      // in GBK, when it is
  };
  const Case cases[] = {
      {"a Left arrow", "C", "计\x1b[D算", control, ""},
      {"an Up arrow in a UTF-8 locale", "C.UTF-8", u8s(u8"计\x1b[A算"), control, ""},
      {"a Backspace sent as ^H", "C", "计算\x08", control, ""},
      {"a Backspace sent as DEL", "C", "计算\x7f", control, ""},
      {"Ctrl-V Ctrl-A", "C", "\x01计算", control, ""},
      {"the euro sign in a UTF-8 locale", "C.UTF-8", u8s(u8"€"), "", "\x80"},
      {"three-byte UTF-8 in the C locale", "C", u8s(u8"中"), not_gbk, ""},
      {"two-byte UTF-8 in the C locale", "C", u8s(u8"é"), "", u8s(u8"é")},
      {"a Latin-1 e with acute", "C", "\xe9", not_gbk, ""},
      {"a Latin-1 e with acute after GBK", "C", "计\xe9", not_gbk, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool utf8 = c.locale != "C";
    auto in_locale = [&](const std::string& gbk) {
      return utf8 ? testing_support::gbk_to_utf8(gbk) : gbk;
    };
    Student typed_student;
    for (std::size_t f = 0; f < typed_student.size(); ++f)
      typed_student[f] = in_locale(s1_zhang[f]);
    typed_student[4] = c.department;
    std::string input = "1\n1\n" + typed(typed_student);
    // Only the department is typed again; the student is then stored.
    if (!c.refusal.empty()) input += in_locale("计算机\n");
    input += "n\n\n5\n";
    ProgramDir dir;
    ProgramRun entry = dir.run_with(resume, input, c.locale);
    ASSERT_EQ(entry.exit_status, 0) << readable(entry.err);
    Student stored = s1_zhang;
    if (c.refusal.empty()) {
      stored[4] = c.stored;
      EXPECT_EQ(entry.out.find(in_locale("请重新输入")), std::string::npos) << readable(entry.out);
    } else {
      EXPECT_NE(entry.out.find(in_locale(c.refusal)), std::string::npos) << readable(entry.out);
    }
    EXPECT_EQ(dir.file("student.txt"), file_of({stored}));

    ProgramRun next = dir.run_with(resume, "5\n");
    EXPECT_EQ(next.exit_status, 0) << readable(next.err);
    EXPECT_TRUE(next.out.starts_with(start + loaded(1, 0, 0))) << readable(next.out);
  }
}

// The edit screen checks every value the same way, the key typed again
// because another record has it too.
TEST(Resume, AnEditAsksAgainForAValueAndARetypedKeyTheNextStartWouldRefuse) {
  ProgramDir dir;
  dir.write_file("student.txt", students_ok);
  Student edited = t2_li;
  edited[1] = "李\x1b[C";  // a Right arrow after the name
  edited[0] = "S1";        // the key of the other student
  const std::string input =
      "1\n3\n1\nS2\n" + typed(edited) + "李四\n" + "T\x08\n" + "T2\n" + "\n4\n5\n";
  ProgramRun edit = dir.run_with(resume, input);
  ASSERT_EQ(edit.exit_status, 0) << readable(edit.err);
  EXPECT_NE(edit.out.find("\n姓名含控制字符，请重新输入：" + std::string(student_key_in_use) +
                          "\n学号含控制字符，请重新输入："),
            std::string::npos)
      << readable(edit.out);
  EXPECT_EQ(dir.file("student.txt"), file_of({s1_zhang, t2_li}));
  ProgramRun next = dir.run_with(resume, "5\n");
  EXPECT_TRUE(next.out.starts_with(start + loaded(2, 0, 0))) << readable(next.out);
}

// Without --resume a value is stored as typed, as it always was; a later
// resumed start names the line and the field.
TEST(Resume, APlainRunStoresWhatIsTypedAndAResumedStartNamesIt) {
  ProgramDir dir;
  Student with_control = s1_zhang;
  with_control[4] = "\x01计算";
  ProgramRun plain = dir.run_with({}, "1\n1\n" + typed(with_control) + "n\n\n5\n");
  ASSERT_EQ(plain.exit_status, 0);
  EXPECT_EQ(plain.out.find("请重新输入"), std::string::npos) << readable(plain.out);
  EXPECT_EQ(dir.file("student.txt"), file_of({with_control}));
  ProgramRun refused = dir.run_with(resume, "5\n");
  EXPECT_EQ(refused.exit_status, 2);
  EXPECT_EQ(refused.err, "course-select: student.txt 第2行：系别含控制字符\n")
      << readable(refused.err);
}

// --- Runs that end before the main menu's exit ---------------------------------

TEST(Resume, ARunEndedByEndOfInputLeavesEveryAcceptedRecordAndSelection) {
  ProgramDir dir;
  // The third student is only half typed when the input ends.
  ProgramRun cut =
      dir.run_with(resume,
                   enter("1", {typed(s1_zhang), typed(s2_li)}) + enter("2", {typed(c1_math)}) +
                       choice_typed("S2", "C1") + "1\n1\nS3 王五");
  ASSERT_EQ(cut.exit_status, 0);
  ProgramRun next = dir.run_with(resume, "4\n\n5\n");
  EXPECT_TRUE(next.out.starts_with(start + loaded(2, 1, 1) + home_menu + cls +
                                   statistics(2, 1, {shown(s2_li, c1_math)})))
      << readable(next.out);
}

TEST(Resume, ARunEndedByASignalLeavesEveryAcceptedRecordAndSelection) {
  struct Case {
    const char* what;
    std::string typed_ahead;  // before the signal
    std::string screen_tail;  // what the program shows when it waits
    std::string summary;      // at the next start
  };
  const Case cases[] = {
      {"at the main menu",
       enter("1", {typed(s1_zhang)}) + enter("2", {typed(c1_math)}) + choice_typed("S1", "C1"),
       recorded + paused + cls + home_menu, loaded(1, 1, 1)},
      {"in the middle of a record",
       enter("2", {typed(c1_math)}) + "1\n1\n" + typed(s1_zhang) + "y\nS2 李四", entry_question,
       loaded(1, 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDir dir;
    {
      PipePartner p(dir, resume);
      p.answer(c.typed_ahead);
      ASSERT_TRUE(p.wait_for_screen(c.screen_tail));
      // The program is waiting now; the signal ends the run the ordinary way.
      ASSERT_EQ(kill(p.pid(), SIGTERM), 0);
      EXPECT_EQ(p.exit_status(), 128 + SIGTERM);
    }
    ProgramRun next = dir.run_with(resume, "5\n");
    EXPECT_TRUE(next.out.starts_with(start + c.summary)) << readable(next.out);
  }
}

// --- select.txt belongs to resumed runs only -------------------------------------

TEST(Resume, WithoutResumeSelectTxtIsNeverReadNorWritten) {
  ProgramDir dir;
  dir.write_file("select.txt", "not a file this program would load");
  ProgramRun plain = dir.run_with({},
                                  enter("1", {typed(s1_zhang)}) + enter("2", {typed(c1_math)}) +
                                      choice_typed("S1", "C1") + "5\n");
  EXPECT_EQ(plain.exit_status, 0);
  EXPECT_TRUE(plain.out.starts_with(start + home_menu)) << "no summary line without --resume";
  EXPECT_EQ(dir.file("select.txt"), "not a file this program would load");
  fs::remove(fs::path(dir.path()) / "select.txt");
  ASSERT_EQ(dir.run_with({}, choice_typed("S1", "C1") + "5\n").exit_status, 0);
  EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "select.txt"));
}

TEST(Resume, ASelectTxtThatCannotBeWrittenIsToldAndTheSelectionStaysUnsaved) {
  ProgramDir dir;
  ASSERT_EQ(
      dir.run_with(resume, enter("1", {typed(s1_zhang)}) + enter("2", {typed(c1_math)}) + "5\n")
          .exit_status,
      0);
  // A select.txt that may be read but not written, for a user the
  // permission bits bind.
  dir.write_file("select.txt", "学号\t课程号\r\n");
  ASSERT_EQ(chmod((dir.path() + "/select.txt").c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  for (const char* f : {"student.txt", "course.txt"})
    ASSERT_EQ(chmod((dir.path() + "/" + f).c_str(), 0666), 0);
  Invocation how;
  how.args = resume;
  how.input = choice_typed("S1", "C1") + "\n4\n\n5\n";  // one pause more: the failure's
  how.as_ordinary_user = true;
  ProgramRun refused = dir.run(how);
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(refused.err, changes_not_saved);
  EXPECT_NE(refused.out.find(course_prompt + open_failed_line + paused + recorded + paused),
            std::string::npos)
      << readable(refused.out);
  // The selection is in the table all the same.
  EXPECT_NE(refused.out.find(statistics(1, 1, {shown(s1_zhang, c1_math)})), std::string::npos)
      << readable(refused.out);
  EXPECT_EQ(dir.file("select.txt"), "学号\t课程号\r\n");
}

}  // namespace
