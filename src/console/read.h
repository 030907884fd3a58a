// Reading typed values: numbers, words and single characters, and the two
// operations that throw typed input away.
//
// White space is space, tab, line feed, carriage return, vertical tab and
// form feed; no byte of a GBK character is white space, so Chinese text is
// read like any other word. A read takes from the current line and fetches
// the next one when it needs more; text a read does not take stays for the
// next read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/flow.h"

namespace console {

struct NumberRead {
  enum class Status {
    number,        // value holds the number
    not_a_number,  // the next word does not start with a number
    ended,         // input ended (or the run was told to stop)
  };
  Status status;
  std::int32_t value = 0;
};

// Skips white space (line breaks included), then takes an optional sign and
// the digits after it; the character after the digits stays unread. A value
// beyond 32 bits saturates to INT32_MIN or INT32_MAX, which no menu offers.
// When no digit follows, the sign (if any) is taken and nothing more.
NumberRead read_number();

// Skips white space, then takes everything up to the next white space, which
// stays unread. Empty when input ended first.
std::optional<std::string> read_word();

// Takes the very next character, white space and line breaks included.
std::optional<char> read_char();

// Discards the unread rest of the current line; never waits.
void flush_input();

// Drops the next character of the current line, or the first character of
// the next line when this one is used up.
[[nodiscard]] Flow skip_char();

}  // namespace console
