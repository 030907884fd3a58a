// One definition of GBK for the console edge and the loader: every
// character the UTF-8 edge turns into GBK makes a value the loader takes,
// and every character the loader takes is one the edge can show and take
// back unchanged.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/gbk_edge.h"
#include "records/gbk_word.h"

namespace {

using records::check_gbk_word;
using records::GbkWord;

// The UTF-8 of a code point of the Basic Multilingual Plane.
std::string utf8_of(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

std::string hex(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    auto b = static_cast<unsigned char>(ch);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST(GbkDefinition, EveryCharacterTheEdgeTurnsIntoGbkIsAWordTheLoaderTakes) {
  console::Utf8ToGbk to_gbk;
  int converted = 0;
  for (char32_t cp = 0x21; cp <= 0xFFFF; ++cp) {
    if (cp == 0x7F || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
    std::string gbk;
    if (!to_gbk.convert(utf8_of(cp), gbk)) continue;
    ++converted;
    // Each character alone, and between two others, as in a typed value.
    EXPECT_EQ(check_gbk_word(gbk), GbkWord::word)
        << "U+" << std::hex << static_cast<unsigned>(cp) << " -> " << hex(gbk);
    EXPECT_EQ(check_gbk_word("A" + gbk + "\xD5\xC5"), GbkWord::word)
        << "U+" << std::hex << static_cast<unsigned>(cp);
  }
  // The edge is the system's GBK, not a converter that refuses everything.
  EXPECT_GT(converted, 20000);
  std::string euro;
  ASSERT_TRUE(to_gbk.convert("\xE2\x82\xAC", euro));
  EXPECT_EQ(euro, "\x80") << "the euro sign is the byte 0x80";
}

// Every single byte and every pair of a lead and a trail byte: what the
// loader takes comes out of the edge as UTF-8 without a replacement
// character, and goes back in as the same bytes; what it refuses as no
// GBK cannot be shown.
TEST(GbkDefinition, WhatTheLoaderTakesIsWhatTheEdgeCanShowAndTakeBack) {
  console::Utf8ToGbk to_gbk;
  const std::string_view replacement = "\xEF\xBF\xBD";
  auto check = [&](const std::string& bytes) {
    console::GbkToUtf8 to_utf8;
    const std::string utf8 = to_utf8.convert(bytes);
    const bool shown = utf8.find(replacement) == std::string::npos && !utf8.empty();
    const GbkWord word = check_gbk_word(bytes);
    if (word == GbkWord::word) {
      EXPECT_TRUE(shown) << hex(bytes) << " is taken but shows as " << hex(utf8);
      std::string back;
      EXPECT_TRUE(to_gbk.convert(utf8, back) && back == bytes) << hex(bytes) << " -> " << hex(utf8);
    } else {
      EXPECT_EQ(word, GbkWord::not_gbk) << hex(bytes);
      EXPECT_FALSE(shown) << hex(bytes) << " is refused but shows as " << hex(utf8);
    }
  };
  for (unsigned b = 0x80; b <= 0xFF; ++b) check(std::string(1, static_cast<char>(b)));
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
      if (trail != 0x7F) check({static_cast<char>(lead), static_cast<char>(trail)});
}

}  // namespace
