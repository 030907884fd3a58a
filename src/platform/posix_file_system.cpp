// The export files on POSIX: descriptors, opened without waiting, and the
// steps of a replacement by rename.
#include "platform/file_system.h"

#include "platform/posix_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace files {

namespace {

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }

  bool is_open() const { return fd_ >= 0; }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

  // Closes it, telling whether the close went well: for some file systems
  // that is the last chance to learn that a write did not reach the disk.
  Written close() {
    int fd = release();
    return fd >= 0 && ::close(fd) == 0 ? Written::written : Written::write_failed;
  }

 private:
  int fd_ = -1;  // the open descriptor, or -1
};

// What is found at an export path when it is opened: missing, regular or
// device (open), or cannot_open.
struct OpenedPath {
  Found found = Found::missing;
  Descriptor fd;      // open when found is regular or device
  struct stat st {};  // what fstat told of it then
};

// Opens an export path with the given flags. O_NONBLOCK makes the open of
// a FIFO return at once; fstat then tells what was opened, and a FIFO or a
// socket is given up. Whatever is kept gets its blocking writes back, so a
// device is written just as it always was.
OpenedPath open_export(const char* path, int flags) {
  OpenedPath result;
  int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    result.found = errno == ENOENT && !(flags & O_CREAT) ? Found::missing : Found::cannot_open;
    return result;
  }
  Descriptor held(fd);
  if (fstat(fd, &result.st) != 0 || S_ISFIFO(result.st.st_mode) || S_ISSOCK(result.st.st_mode)) {
    result.found = Found::cannot_open;
    return result;
  }
  int status = fcntl(fd, F_GETFL);
  if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    result.found = Found::cannot_open;
    return result;
  }
  result.found = S_ISREG(result.st.st_mode) ? Found::regular : Found::device;
  result.fd = std::move(held);
  return result;
}

Written write_all(int fd, std::string_view bytes) {
  return console::write_all(fd, bytes) ? Written::written : Written::write_failed;
}

// The file a rewrite of `name` must replace: the name itself, or the file
// its chain of links ends at. Empty for a link that leads nowhere.
std::string file_behind(const char* name) {
  struct stat st {};
  if (lstat(name, &st) != 0 || !S_ISLNK(st.st_mode)) return name;
  char* resolved = realpath(name, nullptr);
  if (!resolved) return {};
  std::string path = resolved;
  std::free(resolved);
  return path;
}

// The directory part of a path, with its slash ("" for a bare name), and
// the rest.
std::pair<std::string, std::string> split_path(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Gives the new file the old one's owner (where the process may) and its
// permission bits, which the umask may have narrowed at creation.
bool take_over_identity(int fd, const Target& old) {
  struct stat now {};
  if (fstat(fd, &now) != 0) return false;
  // Only a privileged process may give a file away; otherwise the new file
  // stays the saver's, which is no reason to fail the save.
  if ((now.st_uid != old.owner || now.st_gid != old.group) &&
      fchown(fd, old.owner, old.group) != 0) {}
  return fchmod(fd, static_cast<mode_t>(old.mode & 07777)) == 0;
}

// Writes the content through an open export file, from its start.
Saved write_through(OpenedPath& target, std::string_view content) {
  if (target.found == Found::regular && ftruncate(target.fd.get(), 0) != 0)
    return Saved::write_failed;
  if (write_all(target.fd.get(), content) != Written::written) return Saved::write_failed;
  return target.fd.close() == Written::written ? Saved::saved : Saved::write_failed;
}

// The length of a regular file, or -1 for anything else.
off_t regular_length(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

}  // namespace

AppendFile::~AppendFile() { (void)close(); }

Opened AppendFile::open(const char* name, Access access) {
  (void)close();
  int mode = access == Access::read_and_append ? O_RDWR : O_WRONLY;
  OpenedPath opened = open_export(name, mode | O_APPEND | O_CREAT);
  if (!opened.fd.is_open()) return Opened::cannot_open;
  handle_ = opened.fd.release();
  return Opened::opened;
}

Content AppendFile::content() {
  char byte;
  ssize_t n;
  do n = ::read(static_cast<int>(handle_), &byte, 1);
  while (n < 0 && errno == EINTR);
  return n == 1 ? Content::not_empty : Content::empty;
}

LastLine AppendFile::last_line() {
  int fd = static_cast<int>(handle_);
  off_t length = regular_length(fd);
  if (length <= 0) return LastLine::none;
  char byte;
  ssize_t n;
  do n = ::pread(fd, &byte, 1, length - 1);
  while (n < 0 && errno == EINTR);
  if (n != 1) return LastLine::none;
  return byte == '\n' ? LastLine::ended : LastLine::unended;
}

Written AppendFile::append(std::string_view bytes) {
  if (!is_open()) return Written::write_failed;
  int fd = static_cast<int>(handle_);
  off_t before = regular_length(fd);
  if (write_all(fd, bytes) == Written::written) return Written::written;
  // Nothing more can be done where even that fails.
  if (before >= 0 && ftruncate(fd, before) != 0) {}
  return Written::write_failed;
}

Written AppendFile::sync() {
  if (!is_open()) return Written::write_failed;
  return fsync(static_cast<int>(handle_)) == 0 ? Written::written : Written::write_failed;
}

Written AppendFile::close() {
  if (!is_open()) return Written::write_failed;
  return Descriptor(static_cast<int>(std::exchange(handle_, no_handle))).close();
}

std::string saving_path(const std::string& path) {
  auto [dir, base] = split_path(path);
  return dir + "." + base + ".saving";
}

Target find_target(const char* name) {
  Target target;
  target.path = file_behind(name);
  if (target.path.empty()) {
    target.found = Found::dangling;
    target.path = name;
    return target;
  }
  OpenedPath old = open_export(target.path.c_str(), O_WRONLY);
  switch (old.found) {
    case Found::regular:
      target.mode = static_cast<std::uint32_t>(old.st.st_mode);
      target.owner = static_cast<std::uint32_t>(old.st.st_uid);
      target.group = static_cast<std::uint32_t>(old.st.st_gid);
      break;
    case Found::missing:
    case Found::device:
    case Found::dangling:
    case Found::cannot_open: break;
  }
  target.found = old.found;
  return target;
}

// The new file is only ever created: whatever stands at its name (a
// leftover, or a link planted to send the write elsewhere) is removed
// first.
Made write_new_file(const std::string& path, const ContentPieces& content, const Target& like) {
  ::unlink(path.c_str());
  Descriptor fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd.is_open()) return Made::not_made;
  if (like.found == Found::regular && !take_over_identity(fd.get(), like)) {
    ::unlink(path.c_str());
    return Made::not_made;
  }
  bool whole = true;
  content([&](std::string_view piece) {
    return whole = write_all(fd.get(), piece) == Written::written;
  });
  whole = whole && fsync(fd.get()) == 0;
  if (fd.close() != Written::written) whole = false;
  if (whole) return Made::made;
  ::unlink(path.c_str());
  return Made::write_failed;
}

Moved move_over(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? Moved::moved : Moved::failed;
}

Removed remove_file(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return Removed::removed;
  return errno == ENOENT ? Removed::missing : Removed::failed;
}

// Without this a crash soon after a rename could bring back the old
// directory entry.
Flushed flush_directory(const std::string& path) {
  std::string dir = split_path(path).first;
  Descriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.is_open()) return Flushed::failed;
  bool flushed = fsync(fd.get()) == 0;
  if (fd.close() != Written::written) flushed = false;
  return flushed ? Flushed::flushed : Flushed::failed;
}

// The effective user's right, as the kernel will judge each open.
Search working_directory_search() {
  return faccessat(AT_FDCWD, ".", X_OK, AT_EACCESS) == 0 ? Search::searchable
                                                         : Search::not_searchable;
}

Saved rewrite_in_place(const std::string& path, std::string_view content) {
  OpenedPath target = open_export(path.c_str(), O_WRONLY | O_CREAT);
  if (target.found != Found::regular && target.found != Found::device) return Saved::cannot_open;
  return write_through(target, content);
}

FileReader::~FileReader() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

Read FileReader::open(const char* name, std::size_t max_bytes) {
  int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Read::missing : Read::cannot_read;
  Descriptor held(fd);
  struct stat st {};
  if (fstat(fd, &st) != 0) return Read::cannot_read;
  if (!S_ISREG(st.st_mode)) return Read::not_regular;
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return Read::too_large;
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = held.release();
  max_bytes_ = max_bytes;
  got_ = 0;
  size_ = static_cast<std::uint64_t>(st.st_size);
  return Read::read;
}

FileReader::Block FileReader::read_some(std::span<char> into) {
  for (;;) {
    ssize_t n = ::read(static_cast<int>(handle_), into.data(), into.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {Read::cannot_read, 0};
    got_ += static_cast<std::size_t>(n);
    if (got_ > max_bytes_) return {Read::too_large, 0};
    return {Read::read, static_cast<std::size_t>(n)};
  }
}

namespace {

// A number among 0, 1 and 2 left closed would be the next descriptor
// opened, and an export file opened then would also be standard output.
void open_closed_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null_fd = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null_fd >= 0 && null_fd != fd) {
      dup2(null_fd, fd);
      ::close(null_fd);
    }
  }
}

// A write past the file size limit then fails with EFBIG and is reported
// as a failed save, and the rename keeps the old file.
void make_size_limit_a_write_failure() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace

void prepare_process() {
  open_closed_standard_descriptors();
  make_size_limit_a_write_failure();
}

}  // namespace files
