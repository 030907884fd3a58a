// Conversion between the program's GBK and a UTF-8 terminal. Each direction
// keeps one converter and one output buffer for the whole run, so a block
// of output or a typed line costs one conversion call and no allocation.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <memory>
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
  // shows as U+FFFD. The view lives until the next call.
  std::string_view push(std::string_view chunk);

  // The same, as a string of its own.
  std::string convert(std::string_view chunk) { return std::string(push(chunk)); }

 private:
  // Converts all of `in` into out_, a replacement for each byte that is no
  // GBK; a character cut short at the end is kept in carry_.
  void convert_all(std::string_view in);
  void reserve(std::size_t bytes);

  iconv_t cd_;                   // the converter; GBK holds no shift state
  std::string carry_;            // the first byte of a character still unfinished
  std::unique_ptr<char[]> out_;  // the UTF-8 of the last chunk
  std::size_t out_capacity_ = 0;
  std::size_t out_size_ = 0;
};

// UTF-8 -> GBK for typed lines.
class Utf8ToGbk {
 public:
  Utf8ToGbk();
  ~Utf8ToGbk();
  Utf8ToGbk(const Utf8ToGbk&) = delete;
  Utf8ToGbk& operator=(const Utf8ToGbk&) = delete;

  // The GBK form of the line in gbk, reusing its storage. False when the
  // line is not valid UTF-8 or holds a character that GBK cannot represent.
  bool convert(std::string_view utf8, std::string& gbk);

 private:
  iconv_t cd_;  // the converter
};

// The GBK form of one input line of UTF-8, or nothing when the line is not
// valid UTF-8 or holds a character that GBK cannot represent.
std::optional<std::string> utf8_to_gbk(std::string_view line);

}  // namespace console
