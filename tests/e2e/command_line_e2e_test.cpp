// The real program's command line: --help and --version print their texts
// and end, and a bad argument is refused with one line on standard error
// while nothing else happens: no screen, no colour, no file. In the C
// locale the texts are GBK bytes, in a UTF-8 locale UTF-8.
//
// The expected texts are written here in UTF-8 (u8 literals) and made GBK
// with the C library's iconv, not with the program's own edge.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "encodings.h"
#include "run_program.h"
#include "scripted_session.h"

namespace {

using testing_support::Invocation;
using testing_support::ProgramDir;
using testing_support::ProgramRun;
using testing_support::readable;

using testing_support::u8s;
using testing_support::utf8_to_gbk;

struct Locale {
  std::string name;
  bool utf8;
};
const Locale locales[] = {{"C", false}, {"C.UTF-8", true}};

// What a terminal in that locale is sent for a text written here in UTF-8.
std::string sent(const Locale& locale, std::u8string_view utf8) {
  return locale.utf8 ? u8s(utf8) : utf8_to_gbk(u8s(utf8));
}

const std::u8string_view help =
    u8R"(用法：course-select [选项]

学生选课系统：在终端里通过数字菜单录入、查询、修改和删除学生与课程，
登记学生选修的课程，并列出全部选课记录。数据只保存在本次运行的内存中，
每次运行都从空表开始（--resume 除外，见下文）。

程序在当前目录下工作：每次录入、修改或删除后，更新当前目录中的
student.txt 和 course.txt（GBK 编码，制表符分隔，CR LF 换行）；
不带 --resume 时，程序不会把这两个文件读回。

用 --resume 时，程序在启动时读入 student.txt、course.txt 和 select.txt
（选课记录：学号和课程号），从上次运行停下的地方接着工作，并在每次选课、
修改或删除后更新 select.txt。缺少的文件算作空表；文件有误时程序不启动，
在标准错误上指出文件、行号和错误，不改动任何文件。

用 --database FILE 时，记录保存在 SQLite 数据库 FILE 中（不存在时新建），
不读写当前目录中的这些文件；每次录入、选课、修改或删除都在显示成功之前
写入数据库。--export DIR 和 --import DIR 在数据库和目录 DIR 中的三个文件
之间复制记录，然后退出。

终端编码：在 Linux 终端中由区域设置决定（按 LC_ALL、LC_CTYPE、LANG
的顺序取第一个非空的）：UTF-8 区域下收发 UTF-8，其他区域下收发 GBK。
在 Windows 控制台窗口中总能正确显示中文；重定向到文件或管道时写出 GBK。

选项：
  -h, --help           显示本帮助并退出
  -V, --version        显示版本号并退出
  -r, --resume         从上次运行留下的文件接着工作（见上文）
  -c, --capacity N     学生、课程、选课记录每张表最多 N 条（1 至 1000000，默认 10）
  -w, --width N        学生和课程的每一栏最多 N 字节（8 至 255，默认姓名 4、其余 8）
  -P, --no-pager       在终端上也不分页显示长的屏幕
  -d, --database FILE  把记录保存在 SQLite 数据库 FILE 中（见上文）
      --export DIR     把数据库中的记录写成目录 DIR 中的三个文件，然后退出
      --import DIR     把目录 DIR 中的三个文件读入不含记录的数据库，然后退出

退出状态：
  0      在主菜单选择退出，或显示了帮助或版本号
  1      写标准输出失败，运行结束时仍有修改文件尚未保存，或 --export、--import 写入失败
  2      命令行用法错误，--resume 读入的文件有误，上次运行留下的保存无法完成，或数据库无法使用
  128+N  被编号为 N 的信号终止（如 Ctrl-C 为 130）

完整的说明见手册页：man course-select
)";

std::string version_text() {
  return std::string("course-select ") + COURSE_SELECT_VERSION +
      "\n"
      "Copyright (C) 2026 The course-select authors.\n"
      "License: MIT (see the LICENSE file).\n"
      "This is free software: you are free to change and redistribute it.\n"
      "There is NO WARRANTY, to the extent permitted by law.\n";
}

// The complaint naming `argument`, as bytes of the locale's terminal.
std::string complaint(const Locale& locale, std::string_view argument) {
  return sent(locale, u8"course-select: 无法识别的参数“") + std::string(argument) +
      sent(locale, u8"”；用 course-select --help 查看用法。\n");
}

// Input that would start a session and end it, had one been started.
const std::string a_session = "1\n1\nS1 张三 男 20 计算机 一班 123\nn\n5\n";

std::set<std::string> names_in(const ProgramDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(CommandLine, HelpPrintsTheUsageTextAndEnds) {
  const std::vector<std::vector<std::string>> spellings = {
      {"-h"}, {"--help"}, {"-h", "-h"}, {"--help", "-V"}, {"--version", "--help"}};
  for (const Locale& locale : locales) {
    for (const auto& args : spellings) {
      ProgramDir dir;
      ProgramRun run = dir.run(Invocation{.args = args, .input = a_session, .locale = locale.name});
      std::string said = locale.name + " " + args.front();
      EXPECT_EQ(run.exit_status, 0) << said;
      EXPECT_EQ(run.out, sent(locale, help)) << said;
      EXPECT_EQ(run.err, "") << said;
      EXPECT_TRUE(names_in(dir).empty()) << said;
    }
  }
}

TEST(CommandLine, VersionPrintsTheNameTheProjectVersionAndTheLicence) {
  for (const Locale& locale : locales) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"-V"}, {"--version"}}) {
      ProgramDir dir;
      ProgramRun run = dir.run(Invocation{.args = args, .input = a_session, .locale = locale.name});
      EXPECT_EQ(run.exit_status, 0) << locale.name;
      EXPECT_EQ(run.out, version_text()) << locale.name;
      EXPECT_EQ(run.err, "") << locale.name;
      EXPECT_TRUE(names_in(dir).empty()) << locale.name;
    }
  }
}

TEST(CommandLine, ABadArgumentIsNamedAndNothingElseHappens) {
  struct Case {
    std::vector<std::string> args;
    std::string named;  // the argument the complaint names
  };
  const Case cases[] = {
      {{"-"}, "-"},
      {{"--"}, "--"},
      {{""}, ""},
      {{"--bogus"}, "--bogus"},
      {{"-x"}, "-x"},
      {{"students"}, "students"},
      {{"--hel"}, "--hel"},            // no abbreviations
      {{"--HELP"}, "--HELP"},          // spelled exactly
      {{"-help"}, "-help"},            // one dash is for one letter
      {{"-hV"}, "-hV"},                // one option per argument
      {{"--help=yes"}, "--help=yes"},  // options take no value
      {{"-v"}, "-v"},
      {{"--help", "extra"}, "extra"},  // a bad argument wins over --help
      {{"extra", "--help"}, "extra"},
      {{"-V", "--bogus", "-x"}, "--bogus"},  // the first one is named
      {{"-\x1b[31m\n"}, "-?[31m?"},          // no escape sequence, still one line
  };
  const std::string kept = "学号\t姓名\r\nkept\r\n";
  const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const Locale& locale : locales) {
    for (const Case& c : cases) {
      ProgramDir dir;
      dir.write_file("student.txt", kept);
      std::string student_txt = dir.path() + "/student.txt";
      ASSERT_EQ(utimensat(AT_FDCWD, student_txt.c_str(), long_ago, 0), 0);

      ProgramRun run =
          dir.run(Invocation{.args = c.args, .input = a_session, .locale = locale.name});
      std::string said = locale.name + " " + readable(c.named);
      EXPECT_EQ(run.exit_status, 2) << said;
      EXPECT_EQ(run.out, "") << said;
      EXPECT_EQ(run.err, complaint(locale, c.named)) << said << ": " << run.err;
      EXPECT_EQ(dir.file("student.txt"), kept) << said;
      struct stat st {};
      ASSERT_EQ(stat(student_txt.c_str(), &st), 0);
      EXPECT_EQ(st.st_mtim.tv_sec, long_ago[1].tv_sec) << said;
      EXPECT_EQ(names_in(dir), std::set<std::string>{"student.txt"}) << said;
    }
  }
}

TEST(CommandLine, TheNamedArgumentPassesTheEncodingEdge) {
  struct Case {
    std::string locale;
    std::string argument;  // as typed, in the terminal's encoding
    std::string named;     // as it reaches the terminal again
  };
  const Case cases[] = {
      // A UTF-8 terminal: what GBK holds comes back as typed, the rest as '?'.
      {"C.UTF-8", u8s(u8"--帮助"), u8s(u8"--帮助")},
      {"C.UTF-8", u8s(u8"-张\U0001F600三"), u8s(u8"-张?三")},
      {"C.UTF-8", "--\xff\xfe", "--??"},
      {"C.UTF-8", "--\xe5\xb8", "--??"},  // a character cut short
      // The C locale: bytes pass unchanged both ways.
      {"C", u8s(u8"--帮助"), u8s(u8"--帮助")},
      {"C", "--帮助", "--帮助"},  // GBK here
      {"C", "--\xff\xfe", "--\xff\xfe"},
  };
  for (const Case& c : cases) {
    ProgramDir dir;
    ProgramRun run = dir.run(Invocation{.args = {c.argument}, .locale = c.locale});
    const Locale& locale = c.locale == "C" ? locales[0] : locales[1];
    EXPECT_EQ(run.exit_status, 2) << c.locale << " " << readable(c.named);
    EXPECT_EQ(run.err, complaint(locale, c.named)) << c.locale << " " << run.err;
  }
}

TEST(CommandLine, TextThatStandardOutputRefusesEndsTheRunWithOne) {
  for (const char* option : {"--help", "--version"}) {
    ProgramDir dir;
    ProgramRun run = dir.run(Invocation{.args = {option}, .stdout_to = "/dev/full"});
    EXPECT_EQ(run.exit_status, 1) << option;
    EXPECT_EQ(run.err, utf8_to_gbk(u8s(u8"course-select: 无法写出到标准输出。\n"))) << option;
    EXPECT_TRUE(names_in(dir).empty()) << option;
  }
}

}  // namespace
