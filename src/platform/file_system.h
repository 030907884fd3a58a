// The operating system's side of the export files, the same operations on
// every platform: a file held open for appending, the steps of a
// whole-file save, reading a whole file, and what the process needs before
// any file is opened.
//
// Only regular files and character devices are ever written. A FIFO or a
// socket at an export path could hold the program up for good, so it is
// refused at once, as a file that cannot be opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace files {

// What opening an export file came to.
enum class Opened { opened, cannot_open };

// What sending bytes to it, or closing it, came to.
enum class Written { written, write_failed };

// What replacing the whole content of an export file came to.
enum class Saved { saved, cannot_open, write_failed };

// What an appending file is opened for besides appending.
enum class Access { append_only, read_and_append };

// Whether a file holds any byte, read from its start.
enum class Content { empty, not_empty };

// How the last line of a file ends, as an append finds it.
enum class LastLine {
  none,     // the file is empty, or cannot be read
  ended,    // its last byte is a line end
  unended,  // it stops in the middle of a line
};

// An export file open for appending: every write goes to its end. Closed
// when it goes out of scope.
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens the file, creating it when it is missing. A file already open
  // here is closed first.
  Opened open(const char* name, Access access);
  bool is_open() const { return handle_ != no_handle; }

  // Reads the first byte. A file that gives none, or cannot be read, is
  // empty. Needs Access::read_and_append.
  Content content();

  // Reads the last byte. Needs Access::read_and_append.
  LastLine last_line();

  // Sends all the bytes to the end of the file. When only some go in, a
  // regular file is cut back to its length before, so no part is left.
  Written append(std::string_view bytes);

  // Flushes what was appended to the disk.
  Written sync();

  // Closes the file; write_failed when it was not open or the close failed.
  Written close();

 private:
  static constexpr std::intptr_t no_handle = -1;
  std::intptr_t handle_ = no_handle;  // the descriptor or HANDLE, or no_handle
};

// --- The pieces of a whole-file save ---------------------------------------
//
// A save above this layer writes a new file beside its target, flushes it
// to the disk and renames it over the target; these are its steps. Names
// are GBK, as every literal of the program.

// What stands at an export path before a save.
enum class Found {
  missing,      // nothing: the save creates the file
  regular,      // a regular file that may be written
  device,       // a character device, which takes writes as they come
  dangling,     // a symbolic link that leads nowhere
  cannot_open,  // a file that may not be written, a FIFO or a socket
};

struct Target {
  Found found = Found::missing;
  std::string path;         // the file to replace: the name, or where its links lead
  std::uint32_t mode = 0;   // with regular: its permission bits
  std::uint32_t owner = 0;  // with regular: its user and group, where the system has them
  std::uint32_t group = 0;
};

// Looks at what stands at the name, following links; a file that is there
// must take writes.
Target find_target(const char* name);

// What making a new file came to.
enum class Made {
  made,          // it holds the whole content, flushed to the disk
  not_made,      // no file could be created there
  write_failed,  // the content did not go in whole; the file is gone
};

// A content made piece by piece as it is written, so that a large one is
// never held whole: it gives each piece in order to `put`, which answers
// false once a write has failed, and then it stops.
using PieceSink = std::function<bool(std::string_view piece)>;
using ContentPieces = std::function<void(const PieceSink& put)>;

// Creates the file at path afresh (whatever stood there is removed first,
// and a link is never followed), gives it the owner and permissions of
// `like` when that is a regular file, writes the content and flushes it to
// the disk.
Made write_new_file(const std::string& path, const ContentPieces& content, const Target& like);

inline Made write_new_file(const std::string& path, std::string_view content, const Target& like) {
  return write_new_file(
      path, [content](const PieceSink& put) { put(content); }, like);
}

// The whole of a content made in pieces, where it must be held at once.
inline std::string whole_of(const ContentPieces& content) {
  std::string out;
  content([&](std::string_view piece) {
    out += piece;
    return true;
  });
  return out;
}

// Renames `from` over `to` in one step.
enum class Moved { moved, failed };
Moved move_over(const std::string& from, const std::string& to);

// Removes a file the program left, never what a link leads to.
enum class Removed { removed, missing, failed };
Removed remove_file(const std::string& path);

// Makes the renames and removals in the directory of path last on the disk.
// failed when the directory cannot be opened or flushed: what was done
// there may not last.
enum class Flushed { flushed, failed };
Flushed flush_directory(const std::string& path);

// Whether names in the working directory can be looked up at all: a
// directory without search permission lets no file in it be opened, so the
// program cannot tell whether a file is there. Found on the directory
// itself, not from a failure to open something in it.
enum class Search { searchable, not_searchable };
Search working_directory_search();

// Empties the file at path and writes the content in its place, as a save
// did where no file can be made beside the target, and as a device takes
// it.
Saved rewrite_in_place(const std::string& path, std::string_view content);

// The hidden file beside `path` that takes its new content: ".NAME.saving"
// in the same directory.
std::string saving_path(const std::string& path);

// What reading a whole file came to.
enum class Read {
  read,         // bytes holds the whole file
  missing,      // there is no such file
  not_regular,  // a directory, a FIFO, a device: nothing is read
  cannot_read,  // it is there but cannot be opened or read
  too_large,    // it holds more than the bytes asked for at most
};

struct WholeFile {
  Read outcome;
  std::string bytes;  // with Read::read
};

// Reads the whole of a regular file of at most max_bytes. Anything else is
// refused without waiting: a FIFO is opened without blocking and checked.
WholeFile read_whole(const char* name, std::size_t max_bytes);

// A regular file read from its start a block at a time, so that a large
// file costs no more memory than the block its reader gives.
class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  FileReader(FileReader&& other) noexcept;
  FileReader& operator=(FileReader&& other) noexcept;

  // Opens the file as read_whole would: Read::read when it is open, or why
  // not; a file whose size is past max_bytes is too_large, unread.
  Read open(const char* name, std::size_t max_bytes);

  // Reads up to into.size() next bytes and gives how many; 0 at the end.
  // cannot_read when a read fails, too_large once more than max_bytes have
  // come (the file grew).
  struct Block {
    Read outcome;
    std::size_t bytes;
  };
  Block read_some(std::span<char> into);

  // The file's size when it was opened.
  std::uint64_t size() const { return size_; }

 private:
  std::intptr_t handle_ = -1;  // the system's descriptor or handle, -1 when closed
  std::size_t max_bytes_ = 0;
  std::size_t got_ = 0;  // bytes read so far
  std::uint64_t size_ = 0;
};

// Done first thing in main, before any file is opened: a closed standard
// descriptor is opened on the null device, so no export file can take its
// number and receive the screens' text; and a file size limit makes the
// write fail instead of ending the run.
void prepare_process();

}  // namespace files
