// The first step of every run that shows screens: the run takes the
// working directory's record files for itself, or does not start. A run
// that another one already holds the directory for is refused whatever its
// mode; a resumed run is also refused where its saves could not be kept
// safe: where no lock can be had, or where no file can be made.
#pragma once

#include <string_view>

#include "platform/directory_lock.h"

namespace app {

enum class Mode { plain, resumed };

// Why a run may not start in this directory.
enum class Refusal {
  none,              // it starts
  directory_in_use,  // another run holds the directory's files
  no_locks,          // resumed: the file system offers no lock
  cannot_lock,       // resumed: the directory cannot be opened for a lock
  cannot_save_here,  // resumed: no file can be made in the directory
};

// The verdict for a run in this mode, given what the lock came to. Only a
// resumed run that may go on so far looks whether a file can be made.
Refusal refusal_for(files::Lock lock, Mode mode);

// The line told on standard error for a refusal other than none, GBK,
// without the program's name and the line end.
std::string_view refusal_text(Refusal refusal);

// Gives the verdict; a refusal is told in one line on standard error.
// Nothing else is touched: no screen, no file.
Refusal claim_directory(const files::DirectoryLock& lock, Mode mode);

}  // namespace app
