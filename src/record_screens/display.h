// The rules under the column titles of the display block, in the three
// lengths the screens use: the lookup by key, the lookup by name and the
// student list, and the course list.
#pragma once

#include <string_view>

namespace record_screens {

inline constexpr std::string_view rule_65 =
    "\n\t-----------------------------------------------------------------";
inline constexpr std::string_view rule_57 =
    "\n\t---------------------------------------------------------";
inline constexpr std::string_view rule_61 =
    "\n\t-------------------------------------------------------------";

}  // namespace record_screens
