// The program: a session on the console (or the pipes) at standard input
// and output, in the working directory.
#ifdef _WIN32
#include "console/windows_console.h"
#else
#include <unistd.h>

#include "console/posix_console.h"
#endif
#include "menus/screen.h"

#include "files/file_system.h"

int main() {
  // Before anything opens a file.
  files::prepare_process();

#ifdef _WIN32
  console::WindowsConsole terminal;
#else
  console::PosixConsole terminal(STDIN_FILENO, STDOUT_FILENO, console::encoding_from_locale());
#endif
  console::use(terminal);
  return menus::run_session();
}
