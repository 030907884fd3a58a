#include "command_line/texts.h"

#include <algorithm>

#include "command_line/options.h"
#include "command_line/version.h"

namespace command_line {

namespace {

constexpr std::string_view usage_and_purpose =
    "用法：course-select [选项]\n"
    "\n"
    "学生选课系统：在终端里通过数字菜单录入、查询、修改和删除学生与课程，\n"
    "登记学生选修的课程，并列出全部选课记录。数据只保存在本次运行的内存中，\n"
    "每次运行都从空表开始（--resume 除外，见下文）。\n"
    "\n"
    "程序在当前目录下工作：每次录入、修改或删除后，更新当前目录中的\n"
    "student.txt 和 course.txt（GBK 编码，制表符分隔，CR LF 换行）；\n"
    "不带 --resume 时，程序不会把这两个文件读回。\n"
    "\n"
    "用 --resume 时，程序在启动时读入 student.txt、course.txt 和 select.txt\n"
    "（选课记录：学号和课程号），从上次运行停下的地方接着工作，并在每次选课、\n"
    "修改或删除后更新 select.txt。缺少的文件算作空表；文件有误时程序不启动，\n"
    "在标准错误上指出文件、行号和错误，不改动任何文件。\n"
    "\n"
    "用 --database FILE 时，记录保存在 SQLite 数据库 FILE 中（不存在时新建），\n"
    "不读写当前目录中的这些文件；每次录入、选课、修改或删除都在显示成功之前\n"
    "写入数据库。--export DIR 和 --import DIR 在数据库和目录 DIR 中的三个文件\n"
    "之间复制记录，然后退出。\n"
    "\n"
    "终端编码：在 Linux 终端中由区域设置决定（按 LC_ALL、LC_CTYPE、LANG\n"
    "的顺序取第一个非空的）：UTF-8 区域下收发 UTF-8，其他区域下收发 GBK。\n"
    "在 Windows 控制台窗口中总能正确显示中文；重定向到文件或管道时写出 GBK。\n"
    "\n"
    "选项：\n";

constexpr std::string_view exit_statuses =
    "\n"
    "退出状态：\n"
    "  0      在主菜单选择退出，或显示了帮助或版本号\n"
    "  1      写标准输出失败，运行结束时仍有修改文件尚未保存，或 --export、--import 写入失败\n"
    "  2      命令行用法错误，--resume "
    "读入的文件有误，上次运行留下的保存无法完成，或数据库无法使用\n"
    "  128+N  被编号为 N 的信号终止（如 Ctrl-C 为 130）\n"
    "\n"
    "完整的说明见手册页：man course-select\n";

// Below the version line, in English as is the custom: who holds the
// copyright, the licence, and that there is no warranty.
constexpr std::string_view copyright_and_licence =
    "Copyright (C) 2026 The course-select authors.\n"
    "License: MIT (see the LICENSE file).\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// "-h, --help" for the row, "-c, --capacity N" for a row with a value.
std::string spellings(const Option& o) {
  std::string s = "    --";
  if (o.short_name != '\0') {
    s = "-";
    s += o.short_name;
    s += ", --";
  }
  s += o.long_name;
  if (o.takes_value()) {
    s += ' ';
    s += o.range.name;
  }
  return s;
}

// One line per option, the summaries lined up two spaces after the
// longest spelling.
std::string option_lines() {
  // A first pass finds the longest spelling, since the padding of the first line already depends
  // on it.
  std::size_t width = 0;
  for (const Option& o : options) width = std::max(width, spellings(o).size());
  std::string lines;
  for (const Option& o : options) {
    std::string s = spellings(o);
    // "-c, --capacity N" is the longest with 16 bytes, so "-h, --help" with 10 gets 16 - 10 + 2 =
    // 8 spaces. The subtraction cannot wrap below zero, because width is the maximum over the same
    // rows.
    lines += "  " + s + std::string(width - s.size() + 2, ' ') + std::string(o.summary) + "\n";
  }
  return lines;
}

// The cast matters where char is signed: a GBK byte such as 0xB4 would be negative there, count as
// less than 0x20 and be replaced. As unsigned it is 180 and stays.
bool is_control(char ch) {
  auto b = static_cast<unsigned char>(ch);
  return b < 0x20 || b == 0x7f;
}

// The argument as one line can show it: a control character becomes '?'.
std::string shown(std::string_view argument) {
  std::string out(argument);
  // Replacing byte by byte does not break a Chinese character, because neither byte of a GBK pair
  // lies below 0x20 or equals 0x7f.
  std::replace_if(out.begin(), out.end(), is_control, '?');
  return out;
}

// Carries the separator in front and the line break at the end, so a message that appends it is a
// finished line.
constexpr std::string_view see_help = "；用 course-select --help 查看用法。\n";

}  // namespace

std::string help_text() {
  return std::string(usage_and_purpose) + option_lines() + std::string(exit_statuses);
}

std::string version_text() {
  return std::string("course-select ") + version + "\n" + std::string(copyright_and_licence);
}

std::string usage_error_text(std::string_view argument) {
  return "course-select: 无法识别的参数“" + shown(argument) + "”" + std::string(see_help);
}

std::string usage_error_text(const Parsed& parsed) {
  if (parsed.fault == UsageFault::unknown_argument || !parsed.option)
    return usage_error_text(parsed.offending);
  const Option& o = *parsed.option;
  std::string option = "course-select: 选项 --" + std::string(o.long_name);
  switch (parsed.fault) {
    case UsageFault::missing_value:
      return option + " 缺少取值 " + std::string(o.range.name) + std::string(see_help);
    case UsageFault::given_twice: return option + " 只能给出一次" + std::string(see_help);
    case UsageFault::needs_other:
      return option + " 需要同时给出 --" + shown(parsed.offending) + std::string(see_help);
    case UsageFault::excludes_other:
      return option + " 不能与 --" + shown(parsed.offending) + " 一起使用" + std::string(see_help);
    case UsageFault::bad_value:
    case UsageFault::unknown_argument: break;
  }
  return option + " 的取值“" + shown(parsed.offending) + "”无效（应为 " +
      std::to_string(o.range.least) + " 至 " + std::to_string(o.range.most) + " 的十进制整数）" +
      std::string(see_help);
}

}  // namespace command_line
