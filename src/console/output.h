// The two forms in which screens print text, and numbers in decimal.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/installed.h"

namespace console {

// Exactly the text, nothing added.
inline void print(std::string_view gbk) { current().write(gbk); }

// The text and then one line break.
void print_line(std::string_view gbk);

// The number in decimal, without padding.
void print_number(std::int64_t n);

}  // namespace console
