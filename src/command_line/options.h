// The command line: which options there are and what a list of arguments
// asks for. Parsing only reads; nothing is printed and no terminal is
// touched, so a bad command line can be refused before any session starts.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "records/limits.h"

namespace command_line {

// What the options on a command line ask for; each option sets one field.
struct Request {
  bool help = false;            // print the usage text
  bool version = false;         // print the version
  bool resume = false;          // start from the files the last run left, and keep select.txt
  std::optional<int> capacity;  // the most records of each table
  std::optional<int> width;     // the most bytes of every text field
  std::optional<std::string> database;     // keep the records in this SQLite file
  std::optional<std::string> export_to;    // write the database's records into this directory
  std::optional<std::string> import_from;  // read this directory's files into the database
  bool no_pager = false;                   // long screens at a terminal go by unpaged
};

// The value an option takes, by the name --help shows it ("N", "FILE").
// A number is decimal digits only (leading zeros allowed), from `least` to
// `most`; a text is any argument that is not empty.
struct ValueRange {
  std::string_view name;
  int least = 0;
  int most = 0;
};

// One option: its one-letter spelling (none when '\0') and its long one,
// the field it sets and the line of the usage text that describes it
// (GBK). A flag sets a bool; an option with a value (the next argument, or
// after "=" in the long spelling) sets a number or a text, and may be
// given once only. An option may need another beside it, and may exclude
// others (by their long names). An option is added by adding a field
// above and a row to `options`.
struct Option {
  char short_name;
  std::string_view long_name;
  bool Request::*sets = nullptr;                        // a flag's field
  std::optional<int> Request::*value = nullptr;         // or the field of a number
  std::optional<std::string> Request::*text = nullptr;  // or the field of a text
  ValueRange range{};                                   // with `value` or `text`
  std::string_view summary;
  std::string_view needs{};                    // the option it is meaningless without
  std::array<std::string_view, 2> excludes{};  // the options it cannot stand with

  bool takes_value() const { return value != nullptr || text != nullptr; }
};

inline constexpr Option options[] = {
    {.short_name = 'h', .long_name = "help", .sets = &Request::help, .summary = "显示本帮助并退出"},
    {.short_name = 'V',
     .long_name = "version",
     .sets = &Request::version,
     .summary = "显示版本号并退出"},
    {.short_name = 'r',
     .long_name = "resume",
     .sets = &Request::resume,
     .summary = "从上次运行留下的文件接着工作（见上文）"},
    {.short_name = 'c',
     .long_name = "capacity",
     .value = &Request::capacity,
     .range = {"N", records::least_capacity, records::most_capacity},
     .summary = "学生、课程、选课记录每张表最多 N 条（1 至 1000000，默认 10）"},
    {.short_name = 'w',
     .long_name = "width",
     .value = &Request::width,
     .range = {"N", records::least_width, records::most_width},
     .summary = "学生和课程的每一栏最多 N 字节（8 至 255，默认姓名 4、其余 8）"},
    {.short_name = 'P',
     .long_name = "no-pager",
     .sets = &Request::no_pager,
     .summary = "在终端上也不分页显示长的屏幕"},
    {.short_name = 'd',
     .long_name = "database",
     .text = &Request::database,
     .range = {"FILE"},
     .summary = "把记录保存在 SQLite 数据库 FILE 中（见上文）",
     .excludes = {"resume"}},
    {.short_name = '\0',
     .long_name = "export",
     .text = &Request::export_to,
     .range = {"DIR"},
     .summary = "把数据库中的记录写成目录 DIR 中的三个文件，然后退出",
     .needs = "database",
     .excludes = {"resume", "import"}},
    {.short_name = '\0',
     .long_name = "import",
     .text = &Request::import_from,
     .range = {"DIR"},
     .summary = "把目录 DIR 中的三个文件读入不含记录的数据库，然后退出",
     .needs = "database",
     .excludes = {"resume", "export"}},
};

// What the program does with its command line.
enum class Verdict {
  run_session,   // no option stops it: the menus start (from the saved files with resume)
  show_help,     // print the usage text, exit 0
  show_version,  // print the version, exit 0
  usage_error,   // an argument is not understood: complain, exit 2
};

// Why a command line is refused.
enum class UsageFault {
  unknown_argument,  // `offending` is no option
  missing_value,     // `option` ends the line, or its "=" has nothing after it
  bad_value,         // `offending` is no number in the option's range
  given_twice,       // `option` takes a value and stands twice
  needs_other,       // `option` stands without the option named in `offending`
  excludes_other,    // `option` stands with the option named in `offending`
};

struct Parsed {
  Verdict verdict = Verdict::run_session;
  Request request;
  // With usage_error: what is wrong, the option it concerns (none for an
  // unknown argument) and the argument or value not understood (or the
  // long name of the option it needs or excludes).
  UsageFault fault = UsageFault::unknown_argument;
  const Option* option = nullptr;
  std::string offending;
};

// Reads the arguments after the program's name. Every argument must be
// one option spelled in full ("-h" or "--help"), or the value of the option
// before it ("-c 50", "--capacity 50", "--capacity=50"); anything else, a
// bare "-" or "--" and operands included, is a usage error. The whole line
// is checked before anything is done, so a bad argument anywhere wins over
// --help; --help wins over --version. Once every argument is read, an
// option that lacks the one it needs, or stands with one it excludes, is a
// usage error too (the first in the table's order).
Parsed parse(std::span<const std::string> arguments);

}  // namespace command_line
