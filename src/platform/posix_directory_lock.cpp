// The directory lock on POSIX: flock on the working directory itself. A
// directory opened for reading takes the lock whether or not it may be
// written, and no file is made for it.
#include "platform/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace files {

namespace {

// Every refusal but "someone holds it" means that no lock is to be had on
// this file system: ENOLCK, EOPNOTSUPP, ENOSYS, or EBADF where locks are
// emulated by record locks that want a descriptor open for writing.
Lock lock_directory(int fd) {
  int result;
  do result = ::flock(fd, LOCK_EX | LOCK_NB);
  while (result != 0 && errno == EINTR);
  if (result == 0) return Lock::taken;
  return errno == EWOULDBLOCK ? Lock::held_elsewhere : Lock::no_locks;
}

// Whether the permission bits, the mount and the access lists let this
// process create an entry in the directory, for its effective user.
Creation creation_allowed() {
  return ::faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) == 0 ? Creation::possible
                                                                  : Creation::impossible;
}

}  // namespace

DirectoryLock::DirectoryLock() : outcome_(Lock::cannot_open) {
  int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  outcome_ = lock_directory(fd);
  if (outcome_ == Lock::taken)
    handle_ = fd;
  else
    ::close(fd);
}

// Closing the descriptor lets go of the lock; so does the end of the
// process, however it comes.
DirectoryLock::~DirectoryLock() {
  if (handle_ != no_handle) ::close(static_cast<int>(handle_));
}

// A file without a name is made and closed at once: it is gone with its
// descriptor, so even a kill leaves nothing. Where the system cannot make
// one, the directory's permissions answer instead.
Creation file_creation_in_working_directory() {
#ifdef O_TMPFILE
  int fd = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return Creation::possible;
  }
  if (errno == EACCES || errno == EPERM || errno == EROFS) return Creation::impossible;
#endif
  return creation_allowed();
}

}  // namespace files
