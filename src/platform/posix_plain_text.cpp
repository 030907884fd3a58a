#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/gbk_edge.h"
#include "platform/plain_text.h"
#include "platform/posix_console.h"

namespace console {

namespace {

std::string for_terminal(std::string_view gbk) {
  if (encoding_from_locale() != Encoding::utf8) return std::string(gbk);
  GbkToUtf8 to_utf8;
  return to_utf8.convert(gbk);
}

}  // namespace

Written write_text(Stream to, std::string_view gbk) {
  int fd = to == Stream::out ? STDOUT_FILENO : STDERR_FILENO;
  std::string bytes = for_terminal(gbk);
  std::string_view rest = bytes;
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Written::failed;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return Written::all;
}

}  // namespace console
