#include "records/gbk_word.h"

#include <bitset>
#include <cstddef>

#include "platform/gbk_text.h"

namespace records {

namespace {

// The characters of GBK at or above 0x80, by their bytes: a single byte
// b at b, a pair at lead * 256 + trail. Asked of the converter once, the
// first time a cell holds such a byte.
class Characters {
 public:
  Characters() {
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
      const char one[1] = {static_cast<char>(b)};
      known_[b] = gbk_text::maps_whole({one, 1});
    }
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        known_[lead * 256 + trail] = gbk_text::maps_whole({pair, 2});
      }
  }

  bool single(unsigned char b) const { return known_[b]; }
  bool pair(unsigned char lead, unsigned char trail) const { return known_[lead * 256u + trail]; }

 private:
  std::bitset<65536> known_;
};

const Characters& characters() {
  static const Characters known;
  return known;
}

}  // namespace

GbkWord check_gbk_word(std::string_view bytes) {
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    auto b = static_cast<unsigned char>(bytes[k]);
    if (b < 0x20 || b == 0x7F) return GbkWord::control_byte;
    if (b == ' ') return GbkWord::space;
    if (b < 0x80) continue;
    const Characters& gbk = characters();
    if (gbk.single(b)) continue;
    if (k + 1 == bytes.size() || !gbk.pair(b, static_cast<unsigned char>(bytes[k + 1])))
      return GbkWord::not_gbk;
    ++k;
  }
  return GbkWord::word;
}

}  // namespace records
