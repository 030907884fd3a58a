// The operating system's side of the export files, the same operations on
// every platform: a file held open for appending, the replacement of a
// whole file, and what the process needs before any file is opened.
//
// Only regular files and character devices are ever written. A FIFO or a
// socket at an export path could hold the program up for good, so it is
// refused at once, as a file that cannot be opened.
#pragma once

#include <cstddef>
#include <cstdint>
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

  // Sends all the bytes to the end of the file.
  Written append(std::string_view bytes);

  // Closes the file; write_failed when it was not open or the close failed.
  Written close();

 private:
  static constexpr std::intptr_t no_handle = -1;
  std::intptr_t handle_ = no_handle;  // the descriptor or HANDLE, or no_handle
};

// Replaces the whole content of the file `name` so that, whenever the
// program stops, the file holds either its old content or the new one.
// The new content goes to a hidden file beside it, is flushed to the disk
// and then renamed over the old one. A symbolic link stays a link and the
// file it leads to is replaced; the file keeps its permissions. Where no
// file can be made beside it, and for a character device, the file is
// rewritten in place instead.
// cannot_open: there is a file that may not be written (or no file can be
// created). write_failed: the new content could not be written whole; the
// old file is then left as it was wherever the rename was possible.
Saved replace(const char* name, std::string_view content);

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

// Done first thing in main, before any file is opened: a closed standard
// descriptor is opened on the null device, so no export file can take its
// number and receive the screens' text; and a file size limit makes the
// write fail instead of ending the run.
void prepare_process();

}  // namespace files
