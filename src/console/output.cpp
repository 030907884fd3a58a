/*
 * Sends text and decimal numbers to the installed console, so use() must have run first.
 */
#include "console/output.h"

#include <charconv>

#include "platform/console.h"

namespace console {

void print_line(std::string_view gbk) {
  current().write(gbk);
  current().write("\n");
}

void print_number(std::int64_t n) {
  // An int64_t needs at most 20 characters, sign included.
  char digits[24];
  std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, n);
  current().write({digits, static_cast<std::size_t>(r.ptr - digits)});
}

}  // namespace console
