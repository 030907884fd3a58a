// The command line: which options there are and what a list of arguments
// asks for. Parsing only reads; nothing is printed and no terminal is
// touched, so a bad command line can be refused before any session starts.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace command_line {

// What the options on a command line ask for; each option sets one field.
struct Request {
  bool help = false;     // print the usage text
  bool version = false;  // print the version
  bool resume = false;   // start from the files the last run left, and keep select.txt
};

// One option: its one-letter and its long spelling, the field it sets and
// the line of the usage text that describes it (GBK). An option is added
// by adding a field above and a row to `options`.
struct Option {
  char short_name;
  std::string_view long_name;
  bool Request::*sets;
  std::string_view summary;
};

inline constexpr Option options[] = {
    {'h', "help", &Request::help, "显示本帮助并退出"},
    {'V', "version", &Request::version, "显示版本号并退出"},
    {'r', "resume", &Request::resume, "从上次运行留下的文件接着工作（见上文）"},
};

// What the program does with its command line.
enum class Verdict {
  run_session,   // no option stops it: the menus start (from the saved files with resume)
  show_help,     // print the usage text, exit 0
  show_version,  // print the version, exit 0
  usage_error,   // an argument is not understood: complain, exit 2
};

struct Parsed {
  Verdict verdict = Verdict::run_session;
  Request request;
  std::string offending;  // with usage_error: the first argument not understood
};

// Reads the arguments after the program's name. Every argument must be
// one option spelled in full ("-h" or "--help"); anything else, a bare
// "-" or "--" and operands included, is a usage error. The whole line is
// checked before anything is done, so a bad argument anywhere wins over
// --help; --help wins over --version.
Parsed parse(std::span<const std::string> arguments);

}  // namespace command_line
