// The database file as the file system sees it, before SQLite opens it:
// what stands at the path, making a new one that only its owner may read,
// and whether the run may write it and its journal beside it.
#pragma once

#include <optional>
#include <string>

namespace store {

enum class Found {
  missing,  // nothing at the path
  empty,    // a file of no bytes: a new database
  file,     // a file with bytes
  directory,
  not_a_file,   // a device, a socket, a pipe
  cannot_look,  // the path cannot be searched
};

Found look_at(const std::string& path);

enum class Created { created, failed };

// A new empty file of mode 0600, in a directory that exists.
Created create_private(const std::string& path);

// Whether the file, its directory and any -wal and -shm beside it may be
// written.
bool writable_with_journal(const std::string& path);

// What is wrong with the file's first bytes for an SQLite database of
// this program (the text after the file's name), or nothing. Tells a text
// file and a truncated database from one SQLite would open.
std::optional<std::string> header_fault(const std::string& path);

}  // namespace store
