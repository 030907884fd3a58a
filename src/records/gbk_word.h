// What a kept value may hold: one word of GBK text, as typed at the
// console. A loaded value is printed on the screens later, so a control
// byte in it could drive the terminal. The loader of the text files, the
// database's load and the typed input of every store that keeps its
// records for a later start make the same check, so that nothing is
// stored that the next start would refuse.
#pragma once

#include <string_view>

namespace records {

// The first thing, from the left, that keeps the bytes from being a word.
enum class GbkWord {
  word,
  control_byte,  // a byte below 0x20, or 0x7F
  space,
  not_gbk,  // bytes that make no character of GBK
};

// A byte below 0x80 is one character; so is a byte the code page assigns
// alone (0x80, the euro sign); a lead byte 0x81-0xFE and a trail byte
// 0x40-0xFE other than 0x7F make one character together when the code
// page assigns the pair. What is assigned is what the system's converter
// maps (platform/gbk_text.h), so every value that passes can be shown at
// the console, and every character the console turns into GBK passes.
GbkWord check_gbk_word(std::string_view bytes);

}  // namespace records
