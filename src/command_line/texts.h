// What the command line answers with, as GBK text: the usage text, the
// version line and the complaint about an argument not understood. The
// program's name in them is always "course-select", however it was
// started, so the texts are the same wherever it is installed.
#pragma once

#include <string>
#include <string_view>

#include "command_line/options.h"

namespace command_line {

// The usage text of --help; its list of options comes from the options
// table, and its last line points to the manual page.
std::string help_text();

// "course-select" and the version, then the copyright and the licence,
// as --version prints them.
std::string version_text();

// One line for standard error that names the argument and points to
// --help. Control characters in the argument show as '?', so the line
// stays one line and sends the terminal no escape sequence.
std::string usage_error_text(std::string_view argument);

// The line for any refused command line: the argument not understood as
// above, or the option whose value is missing, given twice or not a number
// in its range, with that value.
std::string usage_error_text(const Parsed& parsed);

// Said on standard error when the help or the version could not be
// written out.
inline constexpr std::string_view output_failed_text = "course-select: 无法写出到标准输出。\n";

}  // namespace command_line
