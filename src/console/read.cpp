#include "console/read.h"

#include <limits>

#include "console/input.h"

namespace console {

namespace {

bool is_space(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// Moves to the first byte that is not white space, fetching lines for
// `use` as needed. False at end of input.
bool skip_space(LineUse use) {
  InputLine& in = input_line();
  for (;;) {
    while (!in.used_up() && is_space(in.peek())) ++in.pos;
    if (!in.used_up()) return true;
    if (!fetch_line(use)) return false;
  }
}

std::optional<char> next_char(LineUse use) {
  InputLine& in = input_line();
  if (in.used_up() && !fetch_line(use)) return std::nullopt;
  return in.text[in.pos++];
}

}  // namespace

// A number answers a menu; a character, a question; a word is text.
NumberRead read_number() {
  if (!skip_space(LineUse::answer)) return {NumberRead::Status::ended};
  InputLine& in = input_line();
  bool negative = false;
  if (in.peek() == '+' || in.peek() == '-') {
    negative = in.peek() == '-';
    ++in.pos;
  }
  if (in.used_up() || !is_digit(in.peek())) return {NumberRead::Status::not_a_number};

  constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  while (!in.used_up() && is_digit(in.peek())) {
    if (magnitude <= limit) magnitude = magnitude * 10 + (in.peek() - '0');
    ++in.pos;
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max())
    value = std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min())
    value = std::numeric_limits<std::int32_t>::min();
  return {NumberRead::Status::number, static_cast<std::int32_t>(value)};
}

std::optional<std::string> read_word() {
  if (!skip_space(LineUse::text)) return std::nullopt;
  InputLine& in = input_line();
  std::size_t start = in.pos;
  while (!in.used_up() && !is_space(in.peek())) ++in.pos;
  return in.text.substr(start, in.pos - start);
}

std::optional<char> read_char() { return next_char(LineUse::answer); }

void flush_input() {
  InputLine& in = input_line();
  // The line now counts as used up, so the next read fetches a new one.
  in.pos = in.text.size();
}

// The line it may fetch is the one the screen asks for next: text.
Flow skip_char() { return next_char(LineUse::text) ? Flow::go_on : Flow::input_ended; }

}  // namespace console
