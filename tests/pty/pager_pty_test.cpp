// Long screens at a terminal are paged: the list of 100 students (209
// rows) in a window of 50 rows is shown 49 rows at a time with a status
// line of our own, each key moves as it says, a find matches whole GBK
// characters only, q shows the last window and the screen goes on; typed
// input waiting, --no-pager or a temporary directory that takes no file
// leave the output as it always was; the file it keeps is unlinked.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "files.h"
#include "pty_program.h"
#include "screen_texts.h"

namespace {

using pty_testing::PtyProgram;
using pty_testing::Start;

const std::string student_header = "学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\r\n";
const std::string list_prompt = "选择要进行的操作：";

// Students S001 to S100: S010 is named 丂, whose second GBK byte is "@";
// S050 and S080 have a real "@" in their contact.
std::string hundred_students() {
  std::string file = student_header;
  for (int i = 1; i <= 100; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "S%03d", i);
    std::string name = i == 10 ? "丂" : "N" + std::to_string(i);
    std::string contact = i == 50 || i == 80 ? "1@3" : "138";
    file += std::string(id) + "\t" + name + "\tM\t20\tCS\tC1\t" + contact + "\r\n";
  }
  return file;
}

std::string status(int first, int last) {
  return "-- 第 " + std::to_string(first) + "-" + std::to_string(last) +
      " 行，共 209 行  空格 下一页  b 上一页  回车 下一行  / 查找  q 到末尾 --";
}

Start resumed_list(std::vector<std::string> extra_args = {}, const char* tmpdir = nullptr) {
  Start start;
  start.args = {"--resume", "--capacity", "1000"};
  for (std::string& a : extra_args) start.args.push_back(a);
  std::string students = hundred_students();
  std::string dir = tmpdir ? tmpdir : "";
  start.in_child = [students, dir] {
    testing_support::write_bytes("student.txt", students);
    if (!dir.empty()) setenv("TMPDIR", dir.c_str(), 1);
  };
  return start;
}

// From the main menu to the student list.
void show_the_list(PtyProgram& p) {
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(p.wait_for("请输入："));
  ASSERT_TRUE(p.wait_until_reading());
  p.type("1\r");
  ASSERT_TRUE(p.wait_for("请输入：", 2));
  ASSERT_TRUE(p.wait_until_reading());
  p.type("3\r");
}

int exit_code(PtyProgram& p) {
  std::optional<int> status = p.wait_exit();
  if (!status || !WIFEXITED(*status)) return -1;
  return WEXITSTATUS(*status);
}

// Back from the list, and the end of the run.
void leave(PtyProgram& p) {
  ASSERT_TRUE(p.wait_for(list_prompt));
  ASSERT_TRUE(p.wait_until_reading());
  p.type("3\r4\r5\r");
  EXPECT_EQ(exit_code(p), 0);
}

TEST(PtyPager, EachKeyMovesAsItSaysAndQGoesOn) {
  PtyProgram p(resumed_list());
  show_the_list(p);
  ASSERT_TRUE(p.wait_for(status(1, 49)));
  // The status line is the window's last row, in reverse video.
  EXPECT_NE(p.raw().find("\x1b[50;1H\x1b[K\x1b[7m" + status(1, 49) + "\x1b[27m"), std::string::npos)
      << PtyProgram::printable(p.raw());
  // The list's own prompt is not shown yet.
  EXPECT_EQ(p.occurrences(list_prompt), 0);
  struct Step {
    const char* key;
    int first, last;
  };
  const Step steps[] = {
      {" ", 50, 98},       {"b", 1, 49},       {"\r", 2, 50},         {"\x1b[B", 3, 51},
      {"\x1b[A", 2, 50},   {"\x1bOB", 3, 51},  {"G", 161, 209},       {"\x1b[6~", 161, 209},
      {"g", 1, 49},        {"\x1b[A", 1, 49},  {"\x1b[F", 161, 209},  {"\x1b[H", 1, 49},
      {"\x1b[6~", 50, 98}, {"\x1b[5~", 1, 49}, {"\x1b[4~", 161, 209}, {"\x1b[1~", 1, 49},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(PtyProgram::printable(s.key));
    int before = p.occurrences(status(s.first, s.last));
    p.type(s.key);
    ASSERT_TRUE(p.wait_for(status(s.first, s.last), before + 1));
  }
  // Any other key is ignored: the Space after it goes on from row 1.
  p.type("x");
  p.type(" ");
  ASSERT_TRUE(p.wait_for(status(50, 98), 3));
  std::size_t before_q = p.raw().size();
  int prompts = p.occurrences(list_prompt);  // a row of the last pages
  p.type("q");
  ASSERT_TRUE(p.wait_for(list_prompt, prompts + 1));
  // The last window: the last 50 rows as the terminal shows them, up to
  // the list's prompt, and no status line.
  std::string after = p.raw().substr(before_q);
  EXPECT_EQ(after.rfind(pty_testing::window_clear, 0), 0u)
      << PtyProgram::printable(after.substr(0, 3000));
  EXPECT_EQ(after.find("行，共"), std::string::npos);
  EXPECT_NE(after.find("S100"), std::string::npos);
  EXPECT_EQ(after.find("S078\t"), std::string::npos) << "more than the last window";
  EXPECT_NE(after.find("S079\t"), std::string::npos) << "less than the last window";
  leave(p);
}

TEST(PtyPager, AFindMatchesWholeGbkCharactersAndPutsTheRowAtTheTop) {
  PtyProgram p(resumed_list());
  show_the_list(p);
  ASSERT_TRUE(p.wait_for(status(1, 49)));
  p.type("/");
  p.type("@");
  p.type("\r");
  // S050 is row 103 (the list's rows: two empty ones, its heading, a
  // rule, then two a student); the 丂 of S010, row 23, holds "@" only
  // inside a character.
  ASSERT_TRUE(p.wait_for(status(103, 151)));
  EXPECT_EQ(p.occurrences(status(23, 71)), 0);
  p.type("n");
  ASSERT_TRUE(p.wait_for(status(163, 209)));
  p.type("n");
  ASSERT_TRUE(p.wait_for("未找到：@"));
  p.type("q");
  leave(p);
}

// On a UTF-8 terminal the first part of a long list, 64 KiB of GBK, grows
// past the 64 KiB the screen's record keeps for a redraw; the pager still
// keeps it from its top: the heading and S0001 on the first page, and
// every row counted.
TEST(PtyPager, AScreenLongerThanItsRecordIsPagedFromItsTop) {
  Start start = resumed_list();
  start.locale = "C.UTF-8";
  start.args = {"--resume", "--capacity", "2000"};
  start.in_child = [] {
    std::string file = student_header;
    for (int i = 1; i <= 1500; ++i) {
      char id[16];
      std::snprintf(id, sizeof id, "S%04d", i);
      file += std::string(id) + "\t张三\t男\t20\t计算机系\t一班\t138\r\n";
    }
    testing_support::write_bytes("student.txt", file);
  };
  PtyProgram p(start);
  ASSERT_TRUE(p.started());
  const std::string prompt = pty_testing::gbk_to_utf8("请输入：");
  ASSERT_TRUE(p.wait_for(prompt));
  ASSERT_TRUE(p.wait_until_reading());
  p.type("1\r");
  ASSERT_TRUE(p.wait_for(prompt, 2));
  ASSERT_TRUE(p.wait_until_reading());
  p.type("3\r");
  const std::string first_page = pty_testing::gbk_to_utf8(
      "-- 第 1-49 行，共 3,009 行  空格 下一页  b 上一页  回车 下一行  / 查找  q 到末尾 --");
  ASSERT_TRUE(p.wait_for(first_page));
  std::string shown = p.shown();
  std::string page = shown.substr(shown.rfind(pty_testing::window_clear));
  EXPECT_NE(page.find(pty_testing::gbk_to_utf8("学号")), std::string::npos)
      << PtyProgram::printable(page.substr(0, 2000));
  EXPECT_NE(page.find("S0001\t"), std::string::npos);
  EXPECT_EQ(page.find("S0025\t"), std::string::npos) << "more than a window";
  p.type("q");
  ASSERT_TRUE(p.wait_for(pty_testing::gbk_to_utf8(list_prompt)));
  ASSERT_TRUE(p.wait_until_reading());
  p.type("3\r4\r5\r");
  EXPECT_EQ(exit_code(p), 0);
}

TEST(PtyPager, AResizeDrawsThePageAgainAtItsNewSize) {
  PtyProgram p(resumed_list());
  show_the_list(p);
  ASSERT_TRUE(p.wait_for(status(1, 49)));
  p.resize(30, 100);
  ASSERT_TRUE(p.wait_for(status(1, 29)));
  p.type(" ");
  ASSERT_TRUE(p.wait_for(status(30, 58)));
  p.type("q");
  leave(p);
}

TEST(PtyPager, CtrlCAndCtrlDWhilePagingAreAsAtAnEmptyPrompt) {
  {
    SCOPED_TRACE("Ctrl-C");
    PtyProgram p(resumed_list());
    show_the_list(p);
    ASSERT_TRUE(p.wait_for(status(1, 49)));
    p.type("\x03");
    EXPECT_EQ(exit_code(p), 130);
    EXPECT_TRUE(pty_testing::same_modes(p.found(), p.modes()));
  }
  {
    SCOPED_TRACE("Ctrl-D");
    PtyProgram p(resumed_list());
    show_the_list(p);
    ASSERT_TRUE(p.wait_for(status(1, 49)));
    p.type("\x04");
    EXPECT_EQ(exit_code(p), 0);
    EXPECT_NE(p.shown().find(list_prompt), std::string::npos) << "the last window first";
  }
}

TEST(PtyPager, NothingIsPagedWhenInputWaitsOrPagingCannotBeHad) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* tmpdir;
    bool typed_ahead;
  };
  const Case cases[] = {
      {"typed ahead", {}, nullptr, true},
      {"--no-pager", {"--no-pager"}, nullptr, false},
      {"-P", {"-P"}, nullptr, false},
      {"TMPDIR missing", {}, "/nonexistent-course-select-dir", false},
      {"TMPDIR a file", {}, "/dev/null", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyProgram p(resumed_list(c.args, c.tmpdir));
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for("请输入："));
    ASSERT_TRUE(p.wait_until_reading());
    if (c.typed_ahead) {
      p.type("1\r3\r3\r4\r5\r");
      EXPECT_EQ(exit_code(p), 0);
    } else {
      show_the_list(p);
      leave(p);
    }
    EXPECT_EQ(p.shown().find("行，共"), std::string::npos) << "paged";
    EXPECT_NE(p.shown().find("S001\t"), std::string::npos);
    EXPECT_NE(p.shown().find("S100\t"), std::string::npos);
  }
}

// The names in `dir`, but . and ..
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

TEST(PtyPager, TheHeldOutputIsInAFileWithoutAName) {
  testing_support::ProgramDir tmp;
  PtyProgram p(resumed_list({}, tmp.path().c_str()));
  show_the_list(p);
  ASSERT_TRUE(p.wait_for(status(1, 49)));
  EXPECT_TRUE(names_in(tmp.path()).empty());
  // One of the program's descriptors is the file, removed from TMPDIR.
  std::string fds = "/proc/" + std::to_string(p.pid()) + "/fd";
  bool held = false;
  for (const std::string& fd : names_in(fds)) {
    char target[4096] = {};
    ssize_t n = readlink((fds + "/" + fd).c_str(), target, sizeof target - 1);
    std::string t(target, n > 0 ? static_cast<std::size_t>(n) : 0);
    if (t.starts_with(tmp.path() + "/course-select-pager-") && t.ends_with(" (deleted)"))
      held = true;
  }
  EXPECT_TRUE(held) << "no unlinked file in " << tmp.path();
  p.type("q");
  leave(p);
}

}  // namespace
