// The real program in a UTF-8 locale and in the C locale: what the terminal
// is sent, how typed text is taken, and that student.txt holds GBK either
// way.
//
// Plain literals here are GBK, u8 literals UTF-8. Expected UTF-8 screens are
// made from the C locale's GBK transcript with the C library's iconv, not
// with the program's own converter.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "encodings.h"
#include "expected_texts.h"
#include "run_program.h"
#include "scripted_session.h"

namespace {

using testing_support::ProgramDir;
using testing_support::ProgramRun;
using testing_support::readable;

const std::string utf8_locale = "C.UTF-8";

using testing_support::gbk_to_utf8;
using testing_support::u8s;

using expected::cls;
const std::string file_header = expected::student_file_header;
const std::string dropped_utf8 = u8s(u8"输入含有GBK无法表示的字符，该行已忽略。\n");

// Main menu 1, student menu 1, one student, no more; then the statistics
// screen and its pause, and the exit.
std::string entry_session(std::string_view name) {
  return "1\n1\n2024001 " + std::string(name) + " 男 20 计算机 一班 138000\nn\n4\nx\n5\n";
}

TEST(Utf8Locale, ScreensAreTheUtf8OfTheGbkScreensAndTheFileStaysGbk) {
  ProgramDir gbk_dir, utf8_dir;
  ProgramRun gbk = gbk_dir.run(entry_session("张三"), "C");
  ProgramRun utf8 =
      utf8_dir.run(u8s(u8"1\n1\n2024001 张三 男 20 计算机 一班 138000\nn\n4\nx\n5\n"), utf8_locale);
  ASSERT_EQ(gbk.exit_status, 0);
  ASSERT_EQ(utf8.exit_status, 0);
  EXPECT_EQ(utf8.out, gbk_to_utf8(gbk.out)) << readable(gbk.out);
  // A few screens' texts, spelled out in UTF-8.
  for (std::u8string_view text :
       {u8"欢迎进入Veltharnovia学生选课系统！", u8"学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\n",
        u8"\n                     共有学生信息：1 条", u8"请按任意键继续. . .\n",
        u8"\x1b[H\x1b[2J\x1b[3JBYE!\x1b[0m"})
    EXPECT_NE(utf8.out.find(u8s(text)), std::string::npos) << u8s(text);

  const std::string file = file_header + "2024001\t张三\t男\t20\t计算机\t一班\t138000\r\n";
  EXPECT_EQ(utf8_dir.file("student.txt"), file);
  EXPECT_EQ(gbk_dir.file("student.txt"), file);
  EXPECT_EQ(gbk_to_utf8(utf8_dir.file("student.txt")),
            u8s(u8"学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\r\n"
                u8"2024001\t张三\t男\t20\t计算机\t一班\t138000\r\n"));
}

TEST(Utf8Locale, TheNameFieldCountsGbkBytesNotTypedBytes) {
  const std::string too_long = u8s(u8"\n姓名过长（最多4字节），请重新输入：");
  struct Case {
    std::u8string_view typed;  // UTF-8 bytes: 6, 9, 4, 5, 6
    bool fits;                 // GBK bytes:   4, 6, 3, 4, 5
    std::string stored;
  };
  const Case cases[] = {
      {u8"张三", true, "张三"}, {u8"张三丰", false, "李四"}, {u8"张a", true, "张a"},
      {u8"张ab", true, "张ab"}, {u8"张abc", false, "李四"},
  };
  for (const Case& c : cases) {
    ProgramDir dir;
    // A refused name is asked for again; the retyped one is 李四.
    std::string input = u8s(u8"1\n1\n2024001 ") + u8s(c.typed) +
        u8s(u8" 男 20 计算机 一班 138000\n") + (c.fits ? "" : u8s(u8"李四\n")) + "n\n5\n";
    ProgramRun run = dir.run(input, utf8_locale);
    std::string typed = u8s(c.typed);
    EXPECT_EQ(run.exit_status, 0) << typed;
    EXPECT_EQ(run.out.find(too_long) != std::string::npos, !c.fits) << typed;
    EXPECT_EQ(dir.file("student.txt"),
              file_header + "2024001\t" + c.stored + "\t男\t20\t计算机\t一班\t138000\r\n")
        << typed;
  }
}

TEST(Utf8Locale, ALineGbkCannotHoldIsRefusedAndNothingOfItIsKept) {
  ProgramDir dir;
  ProgramRun run = dir.run(u8s(u8"1\n1\n2024001 张\U0001F600 男 20 计算机 一班 138000\n") +
                               "2024002 \xff\xfe 1 2 3 4 5\n" +
                               u8s(u8"2024003 李四 女 19 数学 二班 139000\nn\n5\n"),
                           utf8_locale);
  EXPECT_EQ(run.exit_status, 0);
  // The two refused lines, one after the other, right under the titles.
  EXPECT_NE(run.out.find(u8s(u8"联系方式\n") + dropped_utf8 + dropped_utf8 +
                         u8s(u8"\n录入成功，继续录入输入y")),
            std::string::npos)
      << run.out;
  EXPECT_EQ(dir.file("student.txt"), file_header + "2024003\t李四\t女\t19\t数学\t二班\t139000\r\n");
}

TEST(Utf8Locale, ARefusedLineAtTheMainMenuWaitsForTheNextOne) {
  ProgramDir c_dir, utf8_dir;
  ProgramRun plain = c_dir.run("5\n", "C");
  ProgramRun run = utf8_dir.run(u8s(u8"\U0001F600\n") + "\xc0\xaf\n5\n", utf8_locale);
  EXPECT_EQ(run.exit_status, 0);
  // The menu once, the two messages, then the exit as usual: a refused line
  // is no answer at all, not even a wrong one.
  std::string expected = gbk_to_utf8(plain.out);
  std::size_t first_clear = expected.find(cls);
  ASSERT_NE(first_clear, std::string::npos);
  expected.insert(first_clear, dropped_utf8 + dropped_utf8);
  EXPECT_EQ(run.out, expected);
}

TEST(CLocale, BytesPassUnchangedBothWays) {
  for (const char* locale : {"C", "POSIX"}) {
    ProgramDir dir;
    // A UTF-8 name is six bytes here: too long for the field, asked again.
    // The line of invalid UTF-8 at the end is no number, so the main menu
    // comes again, without any message about it.
    ProgramRun run = dir.run("1\n1\n2024001 " + u8s(u8"张三") + " 男 20 计算机 一班 138000\n" +
                                 u8s(u8"张a") + "\nn\n\xff\xfe\n5\n",
                             locale);
    EXPECT_EQ(run.exit_status, 0) << locale;
    EXPECT_EQ(run.out.rfind(expected::start + expected::banner, 0), 0u) << locale;
    EXPECT_NE(run.out.find(expected::too_long("姓名", 4)), std::string::npos) << locale;
    EXPECT_EQ(run.out.find("输入含有GBK无法表示的字符"), std::string::npos) << locale;
    EXPECT_EQ(run.out.find(dropped_utf8), std::string::npos) << locale;
    EXPECT_TRUE(run.out.ends_with(expected::bye_and_reset)) << locale;
    // Four bytes as typed, stored untouched.
    EXPECT_EQ(dir.file("student.txt"),
              file_header + "2024001\t" + u8s(u8"张a") + "\t男\t20\t计算机\t一班\t138000\r\n")
        << locale;
  }
}

}  // namespace
