// Reading a whole file, the same on every system: its blocks one after
// another through the system's FileReader, which moves the same way
// everywhere (the handle is a number on both systems).
#include <utility>

#include "platform/file_system.h"

namespace files {

FileReader::FileReader(FileReader&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      max_bytes_(other.max_bytes_),
      got_(other.got_),
      size_(other.size_) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
  std::swap(handle_, other.handle_);
  max_bytes_ = other.max_bytes_;
  got_ = other.got_;
  size_ = other.size_;
  return *this;
}

WholeFile read_whole(const char* name, std::size_t max_bytes) {
  FileReader file;
  if (Read opened = file.open(name, max_bytes); opened != Read::read) return {opened, {}};
  std::string bytes;
  char block[64 * 1024];
  for (;;) {
    FileReader::Block b = file.read_some(block);
    if (b.outcome != Read::read) return {b.outcome, {}};
    if (b.bytes == 0) return {Read::read, std::move(bytes)};
    bytes.append(block, b.bytes);
  }
}

}  // namespace files
