// Output held back for paging, kept in a temporary file that has no name
// from the moment it is made: it costs the run no memory however long the
// output, and nothing is left behind however the run ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace console {

class Spool {
 public:
  Spool() = default;
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Makes the file in TMPDIR (or /tmp) and removes its name at once;
  // false when no file can be made there.
  bool open();
  bool is_open() const { return fd_ >= 0; }
  // Closes the file, and with it all it held.
  void close();

  // Adds bytes at the end; false when they could not all be written (a
  // full disk), and then the file holds what it held before.
  bool append(std::string_view bytes);
  std::uint64_t size() const { return size_; }

  // Reads up to into.size() bytes from `offset`; how many it read.
  std::size_t read_at(std::uint64_t offset, std::span<char> into) const;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace console
