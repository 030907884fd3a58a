// Writing all of a text to a POSIX descriptor that may take it in parts:
// a file, a pipe or a terminal.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace console {

// True when every byte went out; false when the descriptor refused some.
inline bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace console
