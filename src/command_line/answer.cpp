/*
 * Prints the text that the verdict asks for and turns the result of the write into the exit
 * status. Help and version go to standard output, a usage error to standard error.
 */
#include "command_line/answer.h"

#include "command_line/texts.h"
#include "platform/plain_text.h"

namespace command_line {

namespace {

ExitStatus print_out(const std::string& text) {
  // Only a complete write is a success: help that is cut short by a full disk ends with status 1.
  if (console::write_text(console::Stream::out, text) == console::Written::all)
    return ExitStatus::success;
  console::write_text(console::Stream::err, output_failed_text);
  return ExitStatus::output_failed;
}

}  // namespace

ExitStatus answer(const Parsed& parsed) {
  switch (parsed.verdict) {
    case Verdict::show_help: return print_out(help_text());
    case Verdict::show_version: return print_out(version_text());
    case Verdict::usage_error: break;
    case Verdict::run_session: return ExitStatus::success;  // the session is main's to run
  }
  console::write_text(console::Stream::err, usage_error_text(parsed));
  return ExitStatus::usage_error;
}

}  // namespace command_line
