// The tests' own conversions between UTF-8 and GBK, made with the C
// library's iconv and never with the program's converter, so that an
// expected UTF-8 screen does not depend on the code under test.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// The bytes of a u8 literal (plain literals in the tests are GBK).
inline std::string u8s(std::u8string_view text) { return std::string(text.begin(), text.end()); }

// The whole of `in` converted, or "<not FROM>" when some byte is not.
std::string iconv_whole(const char* to, const char* from, std::string_view in);

inline std::string gbk_to_utf8(std::string_view gbk) { return iconv_whole("UTF-8", "GBK", gbk); }
inline std::string utf8_to_gbk(std::string_view utf8) { return iconv_whole("GBK", "UTF-8", utf8); }

}  // namespace testing_support
