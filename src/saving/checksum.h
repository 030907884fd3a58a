// The checksum of the commit record: CRC-32C (the Castagnoli polynomial),
// which most processors compute in one instruction per eight bytes, so that
// checking a large new content costs far less than writing it.
#pragma once

#include <cstdint>
#include <string_view>

namespace saving {

// The CRC-32C of the bytes: by the processor's own instruction where it
// has one, else by table lookups; the same value either way. A content that
// comes in pieces is checksummed piece by piece: `before` is the checksum
// of the pieces before these bytes (0 for none).
std::uint32_t checksum_of(std::string_view bytes, std::uint32_t before = 0);

// The same by table lookups alone, whatever the processor offers: what
// checksum_of falls back to, kept callable so that both ways can be checked.
std::uint32_t checksum_by_table(std::string_view bytes, std::uint32_t before = 0);

}  // namespace saving
