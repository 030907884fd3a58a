// Reading the typed values of a record. The words are read into a scratch
// record first and stored only once they all fit, so that no byte is ever
// written past a field and a record whose input ended halfway is never
// half stored.
#pragma once

#include <array>
#include <string>

#include "record_screens/kind.h"

namespace record_screens {

// The typed values of one record, in field order.
struct TypedRecord {
  std::array<std::string, 7> word;
  int count;
};

// Reads one word for each text field. False when input ended first.
[[nodiscard]] bool read_words(TypedRecord& r);

// Checks field f: while its word is longer than the field holds, says so,
// discards the rest of the line and reads one word again. False when input
// ended first.
[[nodiscard]] bool check_length(const TextFields& fields, TypedRecord& r, int f);

// check_length for every field, in record order.
[[nodiscard]] bool check_lengths(const TextFields& fields, TypedRecord& r);

// Writes the typed words into the fields.
void store_all(const TextFields& fields, const TypedRecord& r);

}  // namespace record_screens
