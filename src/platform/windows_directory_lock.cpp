// The directory lock on Windows: a hidden file in the working directory,
// opened without sharing, so no other run can open it while this one
// holds it, and deleted by the system when its handle is closed, which the
// end of the process does however it comes.
#include "platform/directory_lock.h"

#include <windows.h>

#include <string>

namespace files {

namespace {

constexpr const wchar_t* lock_file_name = L".course-select.lock";

constexpr DWORD temporary_hidden =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE;

Lock lock_failure(DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return Lock::held_elsewhere;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION: return Lock::no_locks;
    default: return Lock::cannot_open;
  }
}

}  // namespace

DirectoryLock::DirectoryLock() : outcome_(Lock::cannot_open) {
  // A file a killed run could not delete (a power loss) is simply opened.
  HANDLE h = CreateFileW(lock_file_name, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                         OPEN_ALWAYS, temporary_hidden, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    outcome_ = lock_failure(GetLastError());
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
  outcome_ = Lock::taken;
}

DirectoryLock::~DirectoryLock() {
  if (handle_ != no_handle) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// A hidden file of this process's own name, deleted as soon as it is
// closed; the system deletes it even when the process is killed first.
Creation file_creation_in_working_directory() {
  std::wstring name = L".course-select.probe-" + std::to_wstring(GetCurrentProcessId());
  HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                         temporary_hidden, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Creation::impossible;
  CloseHandle(h);
  return Creation::possible;
}

}  // namespace files
