// Reading a whole file, the same on every system: its blocks one after
// another through the system's FileReader.
#include "platform/file_system.h"

namespace files {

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
