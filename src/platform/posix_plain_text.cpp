#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/gbk_edge.h"
#include "platform/plain_text.h"
#include "platform/posix_console.h"
#include "platform/posix_io.h"

namespace console {

namespace {

std::string for_terminal(std::string_view gbk) {
  if (encoding_from_locale() != Encoding::utf8) return std::string(gbk);
  // Lives for one call, so a character split across two texts is never joined.
  GbkToUtf8 to_utf8;
  return to_utf8.convert(gbk);
}

}  // namespace

Written write_text(Stream to, std::string_view gbk) {
  int fd = to == Stream::out ? STDOUT_FILENO : STDERR_FILENO;
  return write_all(fd, for_terminal(gbk)) ? Written::all : Written::failed;
}

bool redraws_in_place(Stream to) {
  const char* term = std::getenv("TERM");
  return isatty(to == Stream::out ? STDOUT_FILENO : STDERR_FILENO) != 0 && term != nullptr &&
      *term != '\0' && std::string_view(term) != "dumb";
}

}  // namespace console
