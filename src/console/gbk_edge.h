// Conversion between the program's GBK and a UTF-8 terminal.
#pragma once

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

namespace console {

// GBK -> UTF-8 for a stream of output chunks. A GBK character whose two
// bytes arrive in two chunks comes out whole with the second chunk.
class GbkToUtf8 {
 public:
  GbkToUtf8();
  ~GbkToUtf8();
  GbkToUtf8(const GbkToUtf8&) = delete;
  GbkToUtf8& operator=(const GbkToUtf8&) = delete;

  // The UTF-8 of every complete character in carry + chunk; an unfinished
  // character at the end waits for the next chunk. A byte that is no GBK
  // shows as U+FFFD.
  std::string convert(std::string_view chunk);

 private:
  iconv_t cd_;         // the converter, reset before each chunk
  std::string carry_;  // the first byte of a character still unfinished
};

// The GBK form of one input line of UTF-8, or nothing when the line is not
// valid UTF-8 or holds a character that GBK cannot represent.
std::optional<std::string> utf8_to_gbk(std::string_view line);

}  // namespace console
