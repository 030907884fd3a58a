// The program: a session on the console (or the pipes) at standard input
// and output, in the working directory. The command line is read first,
// so that --help, --version and a bad argument are answered without any
// terminal setup, colour or file; then a save that a killed run left
// pending is settled; with --resume the saved files are loaded next, and a
// file that is not sound stops the start the same way.
#ifdef _WIN32
#include "platform/windows_console.h"
#else
#include <unistd.h>

#include "platform/posix_console.h"
#endif
#include "app/pending_saves.h"
#include "app/resumed_start.h"
#include "app/runner.h"
#include "command_line/answer.h"
#include "command_line/options.h"
#include "console/installed.h"
#include "platform/arguments.h"
#include "platform/file_system.h"

#include <string>
#include <utility>

int main(int argc, char** argv) {
  // Before anything opens a file or writes a byte.
  files::prepare_process();

  const command_line::Parsed parsed = command_line::parse(console::gbk_arguments(argc, argv));
  if (parsed.verdict != command_line::Verdict::run_session)
    return static_cast<int>(command_line::answer(parsed));

  // What a killed run left pending comes first: nothing may read the
  // files, or write stale ones over a commit half carried out, before.
  if (app::settle_left_saves() == app::Settling::refused)
    return static_cast<int>(command_line::ExitStatus::refused_file);

  std::string opening;
  if (parsed.request.resume) {
    app::ResumedStart start = app::start_resumed_run();
    if (start.status == app::ResumedStart::Status::refused)
      return static_cast<int>(command_line::ExitStatus::refused_file);
    opening = std::move(start.opening);
  }

#ifdef _WIN32
  console::WindowsConsole terminal;
#else
  console::PosixConsole terminal(STDIN_FILENO, STDOUT_FILENO, console::encoding_from_locale());
#endif
  console::use(terminal);
  return app::status_after_saves(app::run_session(opening));
}
