#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/terminal_kind.h"

namespace console {

bool term_moves_cursor() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

Output output_kind(int fd) {
  if (isatty(fd) == 0) return Output::file_or_pipe;
  return term_moves_cursor() ? Output::terminal : Output::dumb_terminal;
}

}  // namespace console
