// The export files on POSIX: descriptors, opened without waiting, and a
// replacement by rename.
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

// What is found at an export path when it is opened.
enum class Found {
  missing,      // nothing is there
  regular,      // a regular file, open
  device,       // something else that takes writes as they come (a character device), open
  cannot_open,  // something that may not be written, or a FIFO or a socket
};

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

// The hidden file beside `path` that takes its new content. Its fixed name
// lets the next save clear what a killed one left, and no one takes it for
// an export file.
std::string saving_path(const std::string& path) {
  auto [dir, base] = split_path(path);
  return dir + "." + base + ".saving";
}

// Makes the hidden file afresh. Whatever stands at its name (a leftover, or
// a link planted to send the write elsewhere) is removed first, and the new
// one is only ever created, never opened through a link.
Descriptor create_saving_file(const std::string& path) {
  ::unlink(path.c_str());
  return Descriptor(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
}

// Gives the new file the old one's owner (where the process may) and its
// permission bits, which the umask may have narrowed at creation.
bool take_over_identity(int fd, const struct stat& old) {
  struct stat now {};
  if (fstat(fd, &now) != 0) return false;
  // Only a privileged process may give a file away; otherwise the new file
  // stays the saver's, which is no reason to fail the save.
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      fchown(fd, old.st_uid, old.st_gid) != 0) {}
  return fchmod(fd, old.st_mode & 07777) == 0;
}

// Makes the rename itself last: without this a crash soon after could
// bring back the old directory entry.
void sync_directory(const std::string& path) {
  std::string dir = split_path(path).first;
  Descriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.is_open()) (void)fsync(fd.get());
}

// Writes the content through an open export file, from its start.
Saved write_through(OpenedPath& target, std::string_view content) {
  if (target.found == Found::regular && ftruncate(target.fd.get(), 0) != 0)
    return Saved::write_failed;
  if (write_all(target.fd.get(), content) != Written::written) return Saved::write_failed;
  return target.fd.close() == Written::written ? Saved::saved : Saved::write_failed;
}

// The rewrite as it always was: empty the file, then write it. Kept for
// where no hidden file can be made, and for devices.
Saved rewrite_in_place(const std::string& path, std::string_view content) {
  OpenedPath target = open_export(path.c_str(), O_WRONLY | O_CREAT);
  if (target.found != Found::regular && target.found != Found::device) return Saved::cannot_open;
  return write_through(target, content);
}

// What became of writing the hidden file.
enum class Staged {
  ready,        // it holds the whole content, on the disk
  not_made,     // no hidden file could be made there
  write_failed  // the content did not go in whole; the hidden file is gone
};

// Writes the whole content to the hidden file and flushes it to the disk.
Staged stage(const std::string& saving, const OpenedPath& old, std::string_view content) {
  Descriptor fd = create_saving_file(saving);
  if (!fd.is_open()) return Staged::not_made;
  if (old.found == Found::regular && !take_over_identity(fd.get(), old.st)) {
    ::unlink(saving.c_str());
    return Staged::not_made;
  }
  bool whole = write_all(fd.get(), content) == Written::written && fsync(fd.get()) == 0;
  if (fd.close() != Written::written) whole = false;
  if (whole) return Staged::ready;
  ::unlink(saving.c_str());
  return Staged::write_failed;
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

Written AppendFile::append(std::string_view bytes) {
  if (!is_open()) return Written::write_failed;
  return write_all(static_cast<int>(handle_), bytes);
}

Written AppendFile::close() {
  if (!is_open()) return Written::write_failed;
  return Descriptor(static_cast<int>(std::exchange(handle_, no_handle))).close();
}

Saved replace(const char* name, std::string_view content) {
  std::string path = file_behind(name);
  // A link that leads nowhere: writing through it creates its file, as a
  // rewrite always did.
  if (path.empty()) return rewrite_in_place(name, content);

  // A file that is there must take writes before anything is made for it.
  OpenedPath old = open_export(path.c_str(), O_WRONLY);
  if (old.found == Found::cannot_open) return Saved::cannot_open;
  if (old.found == Found::device) return write_through(old, content);
  (void)old.fd.close();  // it was opened only to learn that it may be written

  std::string saving = saving_path(path);
  switch (stage(saving, old, content)) {
    case Staged::ready: break;
    case Staged::not_made: return rewrite_in_place(path, content);
    case Staged::write_failed: return Saved::write_failed;
  }
  if (std::rename(saving.c_str(), path.c_str()) != 0) {
    // Seen in a sticky directory, where the old file belongs to another
    // user: the file may still be written where it is.
    ::unlink(saving.c_str());
    return rewrite_in_place(path, content);
  }
  sync_directory(path);
  return Saved::saved;
}

WholeFile read_whole(const char* name, std::size_t max_bytes) {
  int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {errno == ENOENT ? Read::missing : Read::cannot_read, {}};
  Descriptor held(fd);
  struct stat st {};
  if (fstat(fd, &st) != 0) return {Read::cannot_read, {}};
  if (!S_ISREG(st.st_mode)) return {Read::not_regular, {}};
  // One byte more than allowed tells a file that is too large.
  std::string bytes(max_bytes + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {Read::cannot_read, {}};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > max_bytes) return {Read::too_large, {}};
  bytes.resize(got);
  return {Read::read, std::move(bytes)};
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
