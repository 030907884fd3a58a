// Whether the bytes of a cell can be a value of this program: one word of
// GBK text, as typed at the console. A loaded value is printed on the
// screens later, so a control byte in it could drive the terminal.
#pragma once

#include <string_view>

namespace resume {

// The first thing, from the left, that keeps the bytes from being a word.
enum class GbkWord {
  word,
  control_byte,  // a byte below 0x20, or 0x7F
  space,
  not_gbk,  // 0x80 or 0xFF, or a lead byte without its trail byte
};

// A byte below 0x80 is one character; a lead byte 0x81-0xFE and a trail
// byte 0x40-0xFE other than 0x7F make one character together.
GbkWord check_gbk_word(std::string_view bytes);

}  // namespace resume
