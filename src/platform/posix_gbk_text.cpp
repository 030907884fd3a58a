#include <iconv.h>

#include <cerrno>

#include "platform/gbk_edge.h"
#include "platform/gbk_text.h"

namespace gbk_text {

namespace {

// A GBK to UTF-16 converter opened once for the run; checking a text is
// one call with nothing kept between calls.
class GbkChecker {
 public:
  GbkChecker() : cd_(iconv_open("UTF-16LE", "GBK")) {}
  ~GbkChecker() {
    if (cd_ != no_converter()) iconv_close(cd_);
  }
  GbkChecker(const GbkChecker&) = delete;
  GbkChecker& operator=(const GbkChecker&) = delete;

  bool maps_whole(std::string_view gbk) {
    if (cd_ == no_converter()) return false;
    char* src = const_cast<char*>(gbk.data());
    std::size_t src_left = gbk.size();
    for (;;) {
      // Every GBK byte makes at most one UTF-16 unit, two bytes.
      char out[256];
      char* dst = out;
      std::size_t dst_left = sizeof out;
      std::size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      if (r != static_cast<std::size_t>(-1)) return src_left == 0;
      if (errno != E2BIG) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return false;
      }
    }
  }

 private:
  static iconv_t no_converter() { return reinterpret_cast<iconv_t>(-1); }
  iconv_t cd_;
};

}  // namespace

bool maps_whole(std::string_view gbk) {
  static GbkChecker checker;
  return checker.maps_whole(gbk);
}

std::optional<std::string> from_utf8(std::string_view utf8) { return console::utf8_to_gbk(utf8); }

}  // namespace gbk_text
