// The saved files as they lie in the working directory. Reading is kept
// apart from the checks of load.h, which work on the bytes alone.
#pragma once

#include <cstddef>
#include <string_view>
#include <variant>

#include "resume/load.h"

namespace resume {

// No sound file comes near this: ten records of a few dozen bytes each.
// A larger file is refused unread, so a huge file costs no memory.
inline constexpr std::size_t largest_saved_file = 64 * 1024;

// One file's bytes (nullopt when there is no such file), or why it cannot
// be had: it is not a regular file (a directory, a FIFO, a device), it
// cannot be read, or it is too large. Such a refusal has line 0 and
// names the file by `name` itself.
using FileRead = std::variant<FileBytes, Refused>;
FileRead read_saved_file(std::string_view name);

// student.txt, course.txt and select.txt, in that order; the first that
// cannot be had is the refusal.
using ReadOutcome = std::variant<SavedFiles, Refused>;
ReadOutcome read_saved_files();

// Reads the three files and loads the tables from them (load_tables).
LoadOutcome load_saved_files();

}  // namespace resume
