/*
 * Converts a whole text with a single iconv call and returns any failure as a marker string, which
 * then shows up in a test's comparison.
 */
#include "encodings.h"

#include <iconv.h>

namespace testing_support {

std::string iconv_whole(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no converter>";
  // Four bytes of room per input byte plus 16, so 6 bytes in get 40; dst_left later tells how much
  // to cut.
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || src_left != 0) return std::string("<not ") + from + ">";
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace testing_support
