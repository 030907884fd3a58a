#include "console/gbk_edge.h"

#include <cerrno>

namespace console {

namespace {

constexpr std::string_view replacement = "\xef\xbf\xbd";  // U+FFFD in UTF-8

// Runs iconv over all of `in`, appending to `out`. Returns the errno that
// stopped it (0 when every byte was converted) and leaves `in` at the
// first byte it could not take.
int convert_all(iconv_t cd, std::string_view& in, std::string& out) {
  char buffer[256];
  while (!in.empty()) {
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    int error = r == static_cast<std::size_t>(-1) ? errno : 0;
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    in.remove_prefix(in.size() - src_left);
    if (error != 0 && error != E2BIG) return error;
  }
  return 0;
}

}  // namespace

GbkToUtf8::GbkToUtf8() : cd_(iconv_open("UTF-8", "GBK")) {}

GbkToUtf8::~GbkToUtf8() {
  if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
}

std::string GbkToUtf8::convert(std::string_view chunk) {
  if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::string(chunk);
  std::string joined = carry_ + std::string(chunk);
  carry_.clear();
  std::string out;
  std::string_view rest = joined;
  while (!rest.empty()) {
    int error = convert_all(cd_, rest, out);
    if (error == EINVAL) {  // an unfinished character at the end
      carry_ = std::string(rest);
      break;
    }
    if (error != 0) {  // EILSEQ: a byte that starts no GBK character
      out += replacement;
      rest.remove_prefix(1);
    }
  }
  return out;
}

std::optional<std::string> utf8_to_gbk(std::string_view line) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  int error = convert_all(cd, line, out);
  iconv_close(cd);
  if (error != 0) return std::nullopt;
  return out;
}

}  // namespace console
