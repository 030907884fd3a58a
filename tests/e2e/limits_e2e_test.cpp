// --capacity and --width on the real program: every spelling of each, the
// usage errors of a bad one, the limits in the screens' messages, and a
// resumed run at a larger size that loads what the last one left and
// refuses it, naming the option, under smaller limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"
#include "scripted_session.h"

namespace {

using testing_support::Invocation;
using testing_support::ProgramDir;
using testing_support::ProgramRun;
using testing_support::readable;

// Input that would enter a student and end the run, had it started.
const std::string a_session = "1\n1\nS1 张三 男 20 计算机 一班 123\nn\n5\n";

std::string see_help(const std::string& what) {
  return "course-select: " + what + "；用 course-select --help 查看用法。\n";
}
std::string missing(const std::string& option) {
  return see_help("选项 --" + option + " 缺少取值 N");
}
std::string twice(const std::string& option) {
  return see_help("选项 --" + option + " 只能给出一次");
}
std::string bad_capacity(const std::string& value) {
  return see_help("选项 --capacity 的取值“" + value + "”无效（应为 1 至 1000000 的十进制整数）");
}
std::string bad_width(const std::string& value) {
  return see_help("选项 --width 的取值“" + value + "”无效（应为 8 至 255 的十进制整数）");
}

TEST(Limits, ABadCapacityOrWidthIsAUsageErrorAndNothingHappens) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      // Missing.
      {{"--capacity"}, missing("capacity")},
      {{"-c"}, missing("capacity")},
      {{"--capacity="}, missing("capacity")},
      {{"-r", "-w"}, missing("width")},
      {{"--width="}, missing("width")},
      // Not a number.
      {{"-c", "ten"}, bad_capacity("ten")},
      {{"--capacity=1O"}, bad_capacity("1O")},
      {{"-c", "0x10"}, bad_capacity("0x10")},
      {{"-c", "1e3"}, bad_capacity("1e3")},
      {{"--width", "16.0"}, bad_width("16.0")},
      {{"-c", "--help"}, bad_capacity("--help")},  // the value is the next argument, whatever it is
      // Signed.
      {{"-c", "+5"}, bad_capacity("+5")},
      {{"-c", "-5"}, bad_capacity("-5")},
      {{"--width=-16"}, bad_width("-16")},
      // Spaced.
      {{"-c", " 5"}, bad_capacity(" 5")},
      {{"-c", "5 "}, bad_capacity("5 ")},
      {{"--width= 16"}, bad_width(" 16")},
      // Zero, or below the least.
      {{"-c", "0"}, bad_capacity("0")},
      {{"--capacity=000"}, bad_capacity("000")},
      {{"-w", "0"}, bad_width("0")},
      {{"-w", "7"}, bad_width("7")},
      // Too large.
      {{"-c", "1000001"}, bad_capacity("1000001")},
      {{"-c", "99999999999999999999999"}, bad_capacity("99999999999999999999999")},
      {{"-w", "256"}, bad_width("256")},
      // Given twice, in any spellings, even the same value.
      {{"-c", "5", "-c", "5"}, twice("capacity")},
      {{"--capacity=5", "--capacity", "6"}, twice("capacity")},
      {{"-w", "8", "--width=9"}, twice("width")},
      // A bad value wins over --help, wherever it stands.
      {{"--help", "-c", "0"}, bad_capacity("0")},
      // A value is never glued to the short spelling.
      {{"-c5"}, see_help("无法识别的参数“-c5”")},
      {{"-c=5"}, see_help("无法识别的参数“-c=5”")},
      {{"--capacity5"}, see_help("无法识别的参数“--capacity5”")},
      // No control character reaches the terminal.
      {{"-c", "5\x1b[2J"}, bad_capacity("5?[2J")},
  };
  for (const Case& c : cases) {
    ProgramDir dir;
    ProgramRun run = dir.run(Invocation{.args = c.args, .input = a_session});
    const std::string said = readable(c.args.back());
    EXPECT_EQ(run.exit_status, 2) << said;
    EXPECT_EQ(run.out, "") << said;
    EXPECT_EQ(readable(run.err), readable(c.err)) << said;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << said;
  }
}

// Three students typed one after another, each answered with y.
std::string three_students() {
  return "1\n1\n"
         "S1 张三 男 20 计算机 一班 123\ny\n"
         "S2 李四 女 20 数学 二班 456\ny\n"
         "S3 王五 男 21 物理 三班 789\ny\n";
}

TEST(Limits, EverySpellingOfTheCapacityFillsTheTableAtIt) {
  const std::vector<std::vector<std::string>> spellings = {
      {"-c", "2"}, {"--capacity", "2"}, {"--capacity=2"}, {"-c", "0002"}, {"-r", "--capacity=2"}};
  for (const auto& args : spellings) {
    ProgramDir dir;
    ProgramRun run = dir.run(Invocation{.args = args, .input = three_students() + "\n5\n"});
    const std::string said = args.back();
    EXPECT_EQ(run.exit_status, 0) << said;
    EXPECT_NE(run.out.find("学生记录已满（最多2条），无法继续录入！\n"), std::string::npos)
        << said << readable(run.out);
    EXPECT_EQ(dir.file("student.txt"),
              "学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\r\n"
              "S1\t张三\t男\t20\t计算机\t一班\t123\r\n"
              "S2\t李四\t女\t20\t数学\t二班\t456\r\n")
        << said;
  }
}

TEST(Limits, TheFullMessagesOfCoursesAndSelectionsStateTheCapacity) {
  ProgramDir dir;
  const std::string input =
      "1\n1\nS1 张三 男 20 计算机 一班 123\nn\n"
      "2\n1\nC1 数学 必修 64 4 秋\ny\nC2 英语 必修 48 3 春\n\n"
      "3\nS1\nC1\n\n3\n\n5\n";
  ProgramRun run = dir.run(Invocation{.args = {"-c", "1"}, .input = input});
  EXPECT_NE(run.out.find("课程记录已满（最多1条），无法继续录入！\n"), std::string::npos)
      << readable(run.out);
  EXPECT_NE(run.out.find("\n\n                 选课记录已满（最多1条），无法继续选课！\n"),
            std::string::npos)
      << readable(run.out);
}

TEST(Limits, EverySpellingOfTheWidthSetsEveryFieldIncludingTheName) {
  // Sixteen bytes in every field, eight Chinese characters in the name.
  const std::string wide =
      "S234567890123456 欧阳司马诸葛长孙 男 20 计算机科学与技术 一班 13800138000";
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-w", "16"}, {"--width", "16"}, {"--width=16"}, {"--width=016"}}) {
    ProgramDir dir;
    // The name one character too long is asked for again with the width.
    const std::string input =
        "1\n1\nS1 欧阳司马诸葛长孙丰 男 20 计算机 一班 1\n欧阳\nn\n"
        "1\n1\n" +
        wide + "\nn\n5\n";
    ProgramRun run = dir.run(Invocation{.args = args, .input = input});
    const std::string said = args.back();
    EXPECT_NE(run.out.find("\n姓名过长（最多16字节），请重新输入："), std::string::npos)
        << said << readable(run.out);
    EXPECT_EQ(dir.file("student.txt"),
              "学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\r\n"
              "S1\t欧阳\t男\t20\t计算机\t一班\t1\r\n"
              "S234567890123456\t欧阳司马诸葛长孙\t男\t20\t计算机科学与技术\t一班\t13800138000\r\n")
        << said;
  }
}

// Without the options the widths are as always: the same long name is
// refused with four bytes.
TEST(Limits, WithoutTheWidthANameHoldsFourBytes) {
  ProgramDir dir;
  ProgramRun run =
      dir.run(Invocation{.input = "1\n1\nS1 欧阳司马 男 20 计算机 一班 1\n欧阳\nn\n5\n"});
  EXPECT_NE(run.out.find("\n姓名过长（最多4字节），请重新输入："), std::string::npos)
      << readable(run.out);
}

// The largest values are taken: at --width 255 a value of 255 bytes is
// stored (one of 256 is asked for again) and at --capacity 1000000 a
// resumed run loads what the last one left.
TEST(Limits, TheLargestCapacityAndWidthAreTakenAndLoadBack) {
  const std::vector<std::string> largest = {"--resume", "--capacity", "1000000", "--width", "255"};
  const std::string student = "S" + std::string(254, '1');
  const std::string course = "C" + std::string(254, '2');
  std::string name_256, name_255;
  for (int k = 0; k < 128; ++k) name_256 += "欧";
  for (int k = 0; k < 127; ++k) name_255 += "欧";
  name_255 += "a";
  ProgramDir dir;
  const std::string input = "1\n1\n" + student + " " + name_256 + " 男 20 计算机 一班 123\n" +
      name_255 + "\nn\n2\n1\n" + course + " 数学 必修 64 4 秋\nn\n3\n" + student + "\n" + course +
      "\n\n5\n";
  ProgramRun first = dir.run(Invocation{.args = largest, .input = input});
  ASSERT_EQ(first.exit_status, 0) << readable(first.err);
  EXPECT_NE(first.out.find("\n姓名过长（最多255字节），请重新输入："), std::string::npos)
      << readable(first.out);
  EXPECT_EQ(dir.file("student.txt"),
            "学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\r\n" + student + "\t" + name_255 +
                "\t男\t20\t计算机\t一班\t123\r\n");
  EXPECT_EQ(dir.file("select.txt"), "学号\t课程号\r\n" + student + "\t" + course + "\r\n");

  ProgramRun second = dir.run(Invocation{.args = largest, .input = "4\n\n5\n"});
  EXPECT_EQ(second.exit_status, 0) << readable(second.err);
  EXPECT_NE(second.out.find("已载入学生 1 条、课程 1 条、选课记录 1 条。"), std::string::npos)
      << readable(second.out);
  EXPECT_NE(second.out.find("学生姓名：" + name_255), std::string::npos);
}

// Twelve students with wide names, twelve courses and twelve choices, in a
// resumed run at --capacity 50 --width 16.
std::string twelve_of_each() {
  std::string in = "1\n1\n";
  for (int k = 1; k <= 12; ++k)
    in += "S" + std::to_string(k) + " 欧阳司马诸葛长孙 男 20 计算机科学与技术 一班 1380013800" +
        std::to_string(k % 10) + (k < 12 ? "\ny\n" : "\nn\n");
  in += "2\n1\n";
  for (int k = 1; k <= 12; ++k)
    in += "C" + std::to_string(k) + " 高等数学线性代数 必修 64 4 2024春季学期" +
        (k < 12 ? "\ny\n" : "\nn\n");
  for (int k = 1; k <= 12; ++k)
    in += "3\nS" + std::to_string(k) + "\nC" + std::to_string(13 - k) + "\n\n";
  return in + "5\n";
}

TEST(Limits, AResumedRunAtALargerSizeLoadsWhatTheLastOneLeftAndSmallerLimitsNameTheOption) {
  ProgramDir dir;
  const std::vector<std::string> larger = {"--resume", "--capacity", "50", "--width", "16"};
  ProgramRun first = dir.run(Invocation{.args = larger, .input = twelve_of_each()});
  ASSERT_EQ(first.exit_status, 0) << readable(first.err);
  const std::string students = dir.file("student.txt");
  const std::string courses = dir.file("course.txt");
  const std::string selections = dir.file("select.txt");
  ASSERT_NE(selections.find("S12\tC1\r\n"), std::string::npos) << readable(selections);

  // The next run loads it all, and its statistics show the twelfth choice.
  ProgramRun second = dir.run(Invocation{.args = larger, .input = "4\n\n5\n"});
  EXPECT_EQ(second.exit_status, 0) << readable(second.err);
  EXPECT_NE(second.out.find("已载入学生 12 条、课程 12 条、选课记录 12 条。\n"), std::string::npos)
      << readable(second.out);
  EXPECT_NE(second.out.find("第12条"), std::string::npos);
  EXPECT_NE(second.out.find("学生姓名：欧阳司马诸葛长孙"), std::string::npos);

  // Smaller limits refuse the files, naming the limit and the option that
  // would take them; nothing is changed.
  struct Refusal {
    std::vector<std::string> args;
    std::string err;
  };
  const Refusal refusals[] = {
      {{"--resume"},
       "course-select: student.txt 第2行：姓名过长（最多4字节；可用 --width 放宽）\n"},
      {{"--resume", "-c", "50", "-w", "15"},
       "course-select: student.txt 第2行：姓名过长（最多15字节；可用 --width 放宽）\n"},
      {{"--resume", "-w", "16"},
       "course-select: student.txt 第12行：记录超过10条（可用 --capacity 放宽）\n"},
      {{"--resume", "-w", "16", "-c", "11"},
       "course-select: student.txt 第13行：记录超过11条（可用 --capacity 放宽）\n"},
  };
  for (const Refusal& r : refusals) {
    ProgramRun run = dir.run(Invocation{.args = r.args, .input = "5\n"});
    EXPECT_EQ(run.exit_status, 2) << readable(r.err);
    EXPECT_EQ(readable(run.err), readable(r.err));
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(dir.file("student.txt"), students);
  EXPECT_EQ(dir.file("course.txt"), courses);
  EXPECT_EQ(dir.file("select.txt"), selections);
}

}  // namespace
