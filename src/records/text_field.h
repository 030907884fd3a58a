// Reading and writing the fixed zero-terminated text fields of a record.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

namespace records {

// The stored text: the bytes up to the terminator (or the whole field,
// should a field ever lack one).
inline std::string_view text_of(std::span<const char> field) {
  const void* end = std::memchr(field.data(), '\0', field.size());
  std::size_t n =
      end ? static_cast<std::size_t>(static_cast<const char*>(end) - field.data()) : field.size();
  return {field.data(), n};
}

// True when the text and its terminator fit the field.
inline bool fits(std::span<const char> field, std::string_view text) {
  return text.size() < field.size();
}

// Stores text that fits, with its terminator; the rest of the field keeps
// whatever it held, like any slot that nothing clears.
inline void store(std::span<char> field, std::string_view text) {
  std::memcpy(field.data(), text.data(), text.size());
  field[text.size()] = '\0';
}

}  // namespace records
