// The saved files as they lie in the working directory. Reading is kept
// apart from the checks of load.h, which work on the bytes alone.
#pragma once

#include <cstddef>
#include <string_view>
#include <variant>

#include "records/limits.h"
#include "resume/load.h"

namespace resume {

// No sound file under the limits comes near this: its header and as many
// of its widest lines as the capacity allows, or 64 KiB, whichever is
// more. A larger file is refused unread, so a huge file costs no memory.
std::size_t largest_saved_file(const records::Limits& limits);

// One file's bytes (nullopt when there is no such file), or why it cannot
// be had: it is not a regular file (a directory, a FIFO, a device), it
// cannot be read, or it is larger than the limits allow. Such a refusal
// has line 0 and names the file by `name` itself.
using FileRead = std::variant<FileBytes, Refused>;
FileRead read_saved_file(std::string_view name, const records::Limits& limits = {});

// student.txt, course.txt and select.txt, in that order; the first that
// cannot be had is the refusal.
using ReadOutcome = std::variant<SavedFiles, Refused>;
ReadOutcome read_saved_files(const records::Limits& limits = {});

// Reads the three files and loads the tables from them under the limits
// (load_tables).
LoadOutcome load_saved_files(const records::Limits& limits = {});

}  // namespace resume
