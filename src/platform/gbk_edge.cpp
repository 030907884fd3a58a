#include "platform/gbk_edge.h"

#include <cerrno>
#include <cstring>

namespace console {

namespace {

constexpr std::string_view replacement = "\xef\xbf\xbd";  // U+FFFD in UTF-8
const iconv_t no_converter = reinterpret_cast<iconv_t>(-1);

// Each GBK byte becomes at most three bytes of UTF-8: a replacement
// character for a byte that is no GBK, or half of a Chinese character.
constexpr std::size_t utf8_per_gbk_byte = 3;

}  // namespace

GbkToUtf8::GbkToUtf8() : cd_(iconv_open("UTF-8", "GBK")) {}

GbkToUtf8::~GbkToUtf8() {
  if (cd_ != no_converter) iconv_close(cd_);
}

void GbkToUtf8::reserve(std::size_t bytes) {
  if (bytes <= out_capacity_) return;
  out_ = std::make_unique_for_overwrite<char[]>(bytes);
  out_capacity_ = bytes;
}

std::string_view GbkToUtf8::push(std::string_view chunk) {
  if (cd_ == no_converter) return chunk;
  out_size_ = 0;
  reserve((carry_.size() + chunk.size()) * utf8_per_gbk_byte);
  if (!carry_.empty() && !chunk.empty()) {
    // The character that the last chunk began: its lead byte and the first
    // byte here. When the two make no character, the lead byte alone is
    // replaced and the byte here starts afresh.
    char pair[2] = {carry_[0], chunk[0]};
    carry_.clear();
    char* src = pair;
    std::size_t src_left = sizeof pair;
    char* dst = out_.get();
    std::size_t dst_left = out_capacity_;
    std::size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
    if (r != static_cast<std::size_t>(-1) && src_left == 0) {
      out_size_ = out_capacity_ - dst_left;
      chunk.remove_prefix(1);
    } else {
      std::memcpy(out_.get(), replacement.data(), replacement.size());
      out_size_ = replacement.size();
    }
  }
  convert_all(chunk);
  return {out_.get(), out_size_};
}

void GbkToUtf8::convert_all(std::string_view in) {
  while (!in.empty()) {
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = out_.get() + out_size_;
    std::size_t dst_left = out_capacity_ - out_size_;
    std::size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
    int error = r == static_cast<std::size_t>(-1) ? errno : 0;
    out_size_ = out_capacity_ - dst_left;
    in.remove_prefix(in.size() - src_left);
    if (error == EINVAL) {  // an unfinished character at the end
      carry_.assign(in);
      return;
    }
    if (error != 0) {  // EILSEQ: a byte that starts no GBK character
      std::memcpy(out_.get() + out_size_, replacement.data(), replacement.size());
      out_size_ += replacement.size();
      in.remove_prefix(1);
    }
  }
}

Utf8ToGbk::Utf8ToGbk() : cd_(iconv_open("GBK", "UTF-8")) {}

Utf8ToGbk::~Utf8ToGbk() {
  if (cd_ != no_converter) iconv_close(cd_);
}

bool Utf8ToGbk::convert(std::string_view utf8, std::string& gbk) {
  if (cd_ == no_converter) return false;
  // No character takes more bytes in GBK than in UTF-8.
  gbk.resize(utf8.size());
  char* src = const_cast<char*>(utf8.data());
  std::size_t src_left = utf8.size();
  char* dst = gbk.data();
  std::size_t dst_left = gbk.size();
  std::size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
  gbk.resize(gbk.size() - dst_left);
  if (r == static_cast<std::size_t>(-1) || src_left != 0) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}

std::optional<std::string> utf8_to_gbk(std::string_view line) {
  Utf8ToGbk to_gbk;
  std::string gbk;
  if (!to_gbk.convert(line, gbk)) return std::nullopt;
  return gbk;
}

}  // namespace console
