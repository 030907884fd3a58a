// The program: a session on the terminal (or pipe) at standard input and
// output, in the working directory.
#include <unistd.h>

#include "console/posix_console.h"
#include "menus/screen.h"

int main() {
  console::PosixConsole terminal(STDIN_FILENO, STDOUT_FILENO, console::encoding_from_locale());
  console::use(terminal);
  return menus::run_session();
}
