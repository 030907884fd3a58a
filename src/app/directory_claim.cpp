/*
 * Decides whether a run may start, from the outcome of the directory lock and the mode of the run.
 * claim_directory reads the outcome of a lock that its caller made and keeps, has refusal_for
 * judge it, and writes a line only when the verdict is a refusal.
 */
#include "app/directory_claim.h"

#include <string>

#include "platform/plain_text.h"

namespace app {

Refusal refusal_for(files::Lock lock, Mode mode) {
  // Tested before the mode, so a plain run is refused here too. With any other outcome a plain run
  // starts, even when no lock was had.
  if (lock == files::Lock::held_elsewhere) return Refusal::directory_in_use;
  if (mode == Mode::plain) return Refusal::none;
  // Looked at first: on Windows a directory that takes no file takes no
  // lock file either, and the reason to tell is that nothing could be saved.
  if (files::file_creation_in_working_directory() == files::Creation::impossible)
    return Refusal::cannot_save_here;
  switch (lock) {
    case files::Lock::taken: return Refusal::none;
    case files::Lock::no_locks: return Refusal::no_locks;
    case files::Lock::cannot_open: return Refusal::cannot_lock;
    // Returned at the top already; the return below the switch gives the same verdict.
    case files::Lock::held_elsewhere: break;
  }
  return Refusal::directory_in_use;
}

std::string_view refusal_text(Refusal refusal) {
  switch (refusal) {
    case Refusal::none: break;
    case Refusal::directory_in_use:
      return "另一个 course-select 正在使用此目录中的文件，请等它结束后再启动。";
    case Refusal::no_locks:
      return "此目录所在的文件系统不支持文件锁，无法确保只有一个运行在改动这些文件，"
             "因此不以 --resume 启动。";
    case Refusal::cannot_lock:
      return "无法打开此目录来加锁，无法确保只有一个运行在改动这些文件，因此不以 --resume 启动。";
    case Refusal::cannot_save_here:
      return "无法在此目录中创建文件，改动将无法保存，因此不以 --resume 启动。";
  }
  return {};
}

Refusal claim_directory(const files::DirectoryLock& lock, Mode mode) {
  Refusal refusal = refusal_for(lock.outcome(), mode);
  if (refusal != Refusal::none)
    console::write_text(console::Stream::err,
                        "course-select: " + std::string(refusal_text(refusal)) + "\n");
  return refusal;
}

}  // namespace app
