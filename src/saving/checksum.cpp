#include "saving/checksum.h"

#include <array>
#include <cstring>

namespace saving {

namespace {

// The CRC-32C polynomial, bits reversed, as the right-shifting form takes it.
constexpr std::uint32_t polynomial = 0x82F63B78u;

// Slicing eight bytes at a time: tables[0] is the classic byte-at-a-time
// table, tables[k][n] is the remainder of byte n followed by k zero bytes,
// so eight table lookups advance the remainder by eight bytes.
constexpr std::array<std::array<std::uint32_t, 256>, 8> crc_tables = [] {
  std::array<std::array<std::uint32_t, 256>, 8> tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? polynomial ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t n = 0; n < 256; ++n)
      tables[k][n] = tables[0][tables[k - 1][n] & 0xFF] ^ (tables[k - 1][n] >> 8);
  return tables;
}();

// The next byte of the remainder, one table lookup.
constexpr std::uint32_t crc_byte(std::uint32_t c, unsigned char b) {
  return crc_tables[0][(c ^ b) & 0xFF] ^ (c >> 8);
}

// Eight bytes at once, read little end first whatever the machine's order.
std::uint32_t crc_eight(std::uint32_t c, const unsigned char* p) {
  std::uint32_t low = c ^
      (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
       std::uint32_t{p[3]} << 24);
  return crc_tables[7][low & 0xFF] ^ crc_tables[6][(low >> 8) & 0xFF] ^
      crc_tables[5][(low >> 16) & 0xFF] ^ crc_tables[4][low >> 24] ^ crc_tables[3][p[4]] ^
      crc_tables[2][p[5]] ^ crc_tables[1][p[6]] ^ crc_tables[0][p[7]];
}

std::uint32_t remainder_by_table(std::uint32_t c, const unsigned char* p, std::size_t left) {
  for (; left >= 8; left -= 8, p += 8) c = crc_eight(c, p);
  for (; left > 0; --left, ++p) c = crc_byte(c, *p);
  return c;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// SSE 4.2's crc32 instruction computes this very polynomial. A loaded word
// holds its bytes little end first, the order the remainder takes them in.
__attribute__((target("sse4.2"))) std::uint32_t remainder_by_instruction(std::uint32_t c,
                                                                         const unsigned char* p,
                                                                         std::size_t left) {
  std::uint64_t wide = c;
  for (; left >= 8; left -= 8, p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    wide = __builtin_ia32_crc32di(wide, word);
  }
  c = static_cast<std::uint32_t>(wide);
  for (; left > 0; --left, ++p) c = __builtin_ia32_crc32qi(c, *p);
  return c;
}

bool has_instruction() {
  static const bool has = __builtin_cpu_supports("sse4.2");
  return has;
}
#else
std::uint32_t remainder_by_instruction(std::uint32_t c, const unsigned char* p, std::size_t left) {
  return remainder_by_table(c, p, left);
}

bool has_instruction() { return false; }
#endif

const unsigned char* bytes_of(std::string_view bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

}  // namespace

// The remainder starts as all ones and the checksum is it inverted, so the
// remainder after earlier bytes is their checksum inverted.
std::uint32_t checksum_of(std::string_view bytes, std::uint32_t before) {
  if (!has_instruction()) return checksum_by_table(bytes, before);
  return remainder_by_instruction(~before, bytes_of(bytes), bytes.size()) ^ 0xFFFFFFFFu;
}

std::uint32_t checksum_by_table(std::string_view bytes, std::uint32_t before) {
  return remainder_by_table(~before, bytes_of(bytes), bytes.size()) ^ 0xFFFFFFFFu;
}

}  // namespace saving
