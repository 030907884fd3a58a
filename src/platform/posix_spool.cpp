#include "platform/posix_spool.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace console {

Spool::~Spool() { close(); }

bool Spool::open() {
  close();
  const char* dir = std::getenv("TMPDIR");
  std::string path = dir != nullptr && *dir != '\0' ? dir : "/tmp";
  path += "/course-select-pager-XXXXXX";
  int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return false;
  if (unlink(path.c_str()) != 0) {
    // A file that would stay behind is not used.
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = 0;
  return true;
}

void Spool::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

bool Spool::append(std::string_view bytes) {
  std::uint64_t at = size_;
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // What was written of these bytes is given up.
      if (ftruncate(fd_, static_cast<off_t>(size_)) != 0) {}
      return false;
    }
    at += static_cast<std::uint64_t>(n);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  size_ = at;
  return true;
}

std::size_t Spool::read_at(std::uint64_t offset, std::span<char> into) const {
  std::size_t got = 0;
  while (got < into.size() && offset + got < size_) {
    ssize_t n =
        ::pread(fd_, into.data() + got, into.size() - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace console
