// One run at a time in a directory: an exclusive lock on the working
// directory's record files, held by the run that took it until it ends.
// The system lets go of it however the run ends, so a killed run never
// keeps the next one out.
//
// On POSIX the lock is taken on the directory itself, which works where
// the directory may not be written and leaves nothing in it; on Windows it
// is a hidden file, opened without sharing and deleted when it is closed.
#pragma once

#include <cstdint>

namespace files {

// What trying to take the lock came to.
enum class Lock {
  taken,           // this run alone uses the directory's files until the lock goes
  held_elsewhere,  // another run holds it
  no_locks,        // the file system offers no lock
  cannot_open,     // the directory cannot be opened for a lock (POSIX: it may not be read;
                   // Windows: no lock file can be made in it)
};

// Takes the lock on the working directory when it is made, without
// waiting, and lets go of it when it goes out of scope.
class DirectoryLock {
 public:
  DirectoryLock();
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  Lock outcome() const { return outcome_; }

 private:
  static constexpr std::intptr_t no_handle = -1;
  std::intptr_t handle_ = no_handle;  // the directory's descriptor or the lock file's HANDLE
  Lock outcome_;
};

// Whether a new file can be made in the working directory, found out
// without leaving one behind even if the run is killed while it looks.
enum class Creation { possible, impossible };
Creation file_creation_in_working_directory();

}  // namespace files
