// A plain run at a terminal whose directory holds records asks first, on
// the shell's screen, before any screen or any file is touched: it names
// each file with its count of records (or as unreadable), and one key
// decides: r starts as --resume, y as a plain run, anything else ends the
// run leaving every file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <string>

#include "files.h"
#include "pty_program.h"
#include "screen_texts.h"

namespace {

using pty_testing::PtyProgram;
using pty_testing::Start;
using testing_support::read_bytes;
using testing_support::write_bytes;

const std::string student_header = "学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\r\n";
const std::string course_header = "课程号\t课程名\t学分\t人数上限\t已选人数\r\n";
// Three students, then two empty lines the count leaves out.
const std::string three_students = student_header + "S1\tAn\tM\t20\tCS\tC1\t138\r\n" +
    "S2\tBo\tF\t21\tCS\tC1\t139\r\n" + "S3\tCy\tF\t22\tCS\tC1\t140\r\n" + "\r\n\r\n";

const std::string warning_end = "按其他键退出，不改动任何文件：";
const std::string untouched = "已退出，没有改动任何文件。\n";
const std::string home = "请选择你要进行的操作：";
const std::string loaded = "已载入学生 3 条、课程 0 条、选课记录 0 条。";

// A start in the C locale (GBK bytes) with these files in the directory.
Start with_files(std::map<std::string, std::string> files, std::vector<std::string> args = {}) {
  Start start;
  start.args = std::move(args);
  start.in_child = [files] {
    for (const auto& [name, bytes] : files) {
      if (bytes == "<directory>")
        mkdir(name.c_str(), 0755);
      else
        write_bytes(name, bytes);
    }
  };
  return start;
}

int exit_code(PtyProgram& p) {
  std::optional<int> status = p.wait_exit();
  if (!status || !WIFEXITED(*status)) return -1;
  return WEXITSTATUS(*status);
}

TEST(PtyOverwriteWarning, NamesEachFileThatHoldsRecordsWithItsCount) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::string lines;  // the files' lines of the warning
  };
  const Case cases[] = {
      {"students, and a course file with its header alone",
       {{"student.txt", three_students}, {"course.txt", course_header}},
       "  student.txt：3 条记录\n"},
      {"a last line without its line end, and no course file",
       {{"student.txt", student_header + "S1\tAn\tM\t20\tCS\tC1\t138\r\nS2"}},
       "  student.txt：2 条记录\n"},
      {"an empty line between records counts",
       {{"course.txt", course_header + "C1\tMath\t2\t30\t0\r\n\r\nC2\tArt\t2\t30\t0\r\n"}},
       "  course.txt：3 条记录\n"},
      {"a file that cannot be read",
       {{"student.txt", three_students}, {"course.txt", "<directory>"}},
       "  student.txt：3 条记录\n  course.txt：无法读取\n"},
      {"no records, and a file that cannot be read",
       {{"student.txt", student_header}, {"course.txt", "<directory>"}},
       "  course.txt：无法读取\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyProgram p(with_files(c.files));
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for(warning_end));
    ASSERT_TRUE(p.wait_until_reading());
    std::string expected = "注意：当前目录中的文件已有记录：\n" + c.lines +
        "不带 --resume 运行时，程序从空表开始，哪张表一有改动，\n"
        "就用本次运行的记录重写它的文件，文件中原有的记录随之丢失。\n"
        "按 r 从这些文件接着工作（如同 --resume），按 y 仍从空表开始，\n" +
        warning_end;
    // On the shell's screen: before the alternate screen, before any colour.
    EXPECT_EQ(p.shown(), expected) << PtyProgram::printable(p.shown());
    p.type("n");
    EXPECT_EQ(exit_code(p), 0);
  }
}

TEST(PtyOverwriteWarning, EachKeyStartsOrEndsTheRun) {
  struct Case {
    const char* what;
    std::string key;
    int status;
    std::string after;  // what the shell's screen shows after the question
  };
  const Case cases[] = {
      {"any other key", "x", 0, "\n" + untouched},
      {"Enter", "\r", 0, "\n" + untouched},
      {"an arrow key", "\x1b[A", 0, "\n" + untouched},
      {"Ctrl-D", "\x04", 0, "\n" + untouched},
      {"Ctrl-C", "\x03", 130, "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyProgram p(with_files({{"student.txt", three_students}}));
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for(warning_end));
    ASSERT_TRUE(p.wait_until_reading());
    p.type(c.key);
    EXPECT_EQ(exit_code(p), c.status);
    std::string s = p.shown();
    EXPECT_TRUE(s.ends_with(warning_end + c.after)) << PtyProgram::printable(s);
    EXPECT_EQ(s.find(home), std::string::npos) << "a screen was shown";
    EXPECT_TRUE(pty_testing::same_modes(p.found(), p.modes()));
    // Nothing was written: the one file as it was, and no other.
    EXPECT_EQ(p.dir().files(),
              (std::map<std::string, std::string>{{"student.txt", three_students}}));
  }
}

TEST(PtyOverwriteWarning, RStartsAsResumeAndYAsAPlainRun) {
  // One student added, then the end: a resumed run keeps the three before
  // it, a plain one rewrites the file with its own alone.
  const std::string added = "S9\tZed\tM\t20\tCS\tC1\t138\r\n";
  struct Case {
    const char* key;
    bool resumed;
    std::string student_file;
  };
  const Case cases[] = {
      {"r", true, three_students.substr(0, three_students.size() - 4) + added},
      {"y", false, student_header + added},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    PtyProgram p(with_files({{"student.txt", three_students}}));
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for(warning_end));
    ASSERT_TRUE(p.wait_until_reading());
    p.type(c.key);
    ASSERT_TRUE(p.wait_for(home));
    p.type("1\r1\rS9\rZed\rM\r20\rCS\rC1\r138\rn\r5\r");
    EXPECT_EQ(exit_code(p), 0);
    std::string s = p.shown();
    // The key is shown after the question, and the run's screen follows.
    EXPECT_NE(s.find(warning_end + c.key + "\n" + pty_testing::enter_screen), std::string::npos)
        << PtyProgram::printable(s);
    EXPECT_EQ(s.find(loaded) != std::string::npos, c.resumed) << PtyProgram::printable(s);
    EXPECT_EQ(read_bytes(p.dir().path() + "/student.txt"), c.student_file);
  }
}

TEST(PtyOverwriteWarning, KeysTypedAfterTheAnswerGoToTheRun) {
  // The answer and the first menu's choice typed at once, as a paste or
  // a quick hand gives them: the choice is the run's, not lost with the
  // answer; r keeps the three students, y starts empty.
  const std::string student_menu = "请选择你要对学生记录进行的操作：";
  for (std::string answer : {"r", "y"}) {
    SCOPED_TRACE(answer);
    PtyProgram p(with_files({{"student.txt", three_students}}, {"--capacity", "5"}));
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for(warning_end));
    ASSERT_TRUE(p.wait_until_reading());
    p.type(answer + "1\r");
    ASSERT_TRUE(p.wait_for(student_menu));
    ASSERT_TRUE(p.wait_until_reading());
    p.type("4\r5\r");
    EXPECT_EQ(exit_code(p), 0);
    EXPECT_EQ(p.shown().find(loaded) != std::string::npos, answer == "r");
  }
}

TEST(PtyOverwriteWarning, RMeetsEveryCheckOfResume) {
  // A file --resume refuses: r refuses it the same way, writing nothing.
  const std::string broken = student_header + "S1\tAn\n";
  PtyProgram p(with_files({{"student.txt", broken}}));
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(p.wait_for(warning_end));
  ASSERT_TRUE(p.wait_until_reading());
  p.type("r");
  EXPECT_EQ(exit_code(p), 2);
  EXPECT_NE(p.shown().find("course-select: "), std::string::npos)
      << PtyProgram::printable(p.shown());
  EXPECT_EQ(p.shown().find(home), std::string::npos);
  EXPECT_EQ(p.dir().files(), (std::map<std::string, std::string>{{"student.txt", broken}}));
}

TEST(PtyOverwriteWarning, NoQuestionWithoutRecordsOrWithResume) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"no file", {}, {}},
      {"headers alone, and empty lines after them",
       {{"student.txt", student_header + "\r\n"}, {"course.txt", course_header}},
       {}},
      {"an empty file", {{"student.txt", ""}}, {}},
      {"--resume", {{"student.txt", three_students}}, {"--resume"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyProgram p(with_files(c.files, c.args));
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for(home));
    p.type("5\r");
    EXPECT_EQ(exit_code(p), 0);
    EXPECT_EQ(p.shown().find(warning_end), std::string::npos);
    EXPECT_EQ(p.raw().rfind(pty_testing::enter_screen, 0), 0u) << PtyProgram::printable(p.raw());
  }
}

TEST(PtyOverwriteWarning, ADumbTerminalIsAskedInPlainText) {
  Start start = with_files({{"student.txt", three_students}});
  std::function<void()> files = start.in_child;
  start.in_child = [files] {
    files();
    setenv("TERM", "dumb", 1);
  };
  PtyProgram p(start);
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(p.wait_for(warning_end));
  ASSERT_TRUE(p.wait_until_reading());
  p.type("y");
  ASSERT_TRUE(p.wait_for(home));
  p.type("5\r");
  EXPECT_EQ(exit_code(p), 0);
  EXPECT_EQ(p.raw().find('\x1b'), std::string::npos) << PtyProgram::printable(p.raw());
}

}  // namespace
