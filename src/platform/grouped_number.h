// A count as the screens print a long one: a comma between each three
// digits, 2,100,000.
#pragma once

#include <cstdint>
#include <string>

namespace text {

inline std::string grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return out;
}

}  // namespace text
