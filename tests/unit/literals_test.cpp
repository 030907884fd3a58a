// The compiler turns the UTF-8 sources into GBK literals; these tests pin
// the bytes it produced against GBK code points known independently.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/screen_ops.h"

namespace {

std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST(GbkLiterals, ChineseTextIsCompiledToGbkBytes) {
  struct Case {
    std::string_view text;
    std::string_view gbk_hex;
  };
  const Case cases[] = {
      {"学号", "d1a7bac5"},
      {"姓名", "d0d5c3fb"},
      {"！", "a3a1"},  // full-width exclamation mark
      {"：", "a3ba"},  // full-width colon
      {"。", "a1a3"},  // ideographic full stop
      {"选修人数", "d1a1d0dec8cbcafd"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex(c.text), c.gbk_hex);
}

TEST(GbkLiterals, BannerIs82BytesWithItsDashes) {
  std::string_view b = console::banner;
  EXPECT_EQ(b.size(), 82u);
  EXPECT_EQ(b.substr(0, 26), "\n" + std::string(25, '-'));
  EXPECT_EQ(b.substr(b.size() - 22), std::string(22, '-'));
  EXPECT_EQ(hex(b.substr(b.size() - 24, 2)), "a3a1");  // "！" before the dashes
}

TEST(GbkLiterals, ConsoleSequencesAreTheDocumentedBytes) {
  EXPECT_EQ(hex(console::clear_sequence), "1b5b481b5b324a1b5b334a");
  EXPECT_EQ(console::start_colours, "\x1b[36;107m");
  EXPECT_EQ(console::reset_colours, "\x1b[0m");
}

}  // namespace
