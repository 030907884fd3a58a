#include "resume/gbk_word.h"

#include <cstddef>

namespace resume {

namespace {

bool is_lead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool is_trail(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

}  // namespace

GbkWord check_gbk_word(std::string_view bytes) {
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    auto b = static_cast<unsigned char>(bytes[k]);
    if (b < 0x20 || b == 0x7F) return GbkWord::control_byte;
    if (b == ' ') return GbkWord::space;
    if (b < 0x80) continue;
    if (!is_lead(b)) return GbkWord::not_gbk;
    // A trail byte is never below 0x40, so the cut can only be the end.
    if (k + 1 == bytes.size() || !is_trail(static_cast<unsigned char>(bytes[k + 1])))
      return GbkWord::not_gbk;
    ++k;
  }
  return GbkWord::word;
}

}  // namespace resume
