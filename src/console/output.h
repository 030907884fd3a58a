// The two forms in which screens print text.
#pragma once

#include <string_view>

namespace console {

// Exactly the text, nothing added.
void print(std::string_view gbk);

// The text and then one line break.
void print_line(std::string_view gbk);

}  // namespace console
