/*
 * Reads and writes in binary mode, so line ends such as \r\n pass through unchanged.
 */
#include "files.h"

#include <fstream>
#include <iterator>

namespace testing_support {

std::string read_bytes(const std::string& path) {
  // A stream that did not open yields no characters, hence "".
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testing_support
