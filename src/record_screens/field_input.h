// Reading the typed values of a record. The words are read into a scratch
// record first and stored only once they all fit, so that no byte is ever
// written past a field and a record whose input ended halfway is never
// half stored.
#pragma once

#include <array>
#include <string>

#include "console/flow.h"
#include "record_screens/kind.h"

namespace record_screens {

// The typed values of one record, in field order.
struct TypedRecord {
  std::array<std::string, 7> word;
  int count;
};

// Reads one word for each text field.
[[nodiscard]] console::Flow read_words(TypedRecord& r);

// Checks field f: while its word is longer than the field holds, says so,
// discards the rest of the line and reads one word again.
[[nodiscard]] console::Flow check_length(const TextFields& fields, TypedRecord& r, int f);

// check_length for every field, in record order.
[[nodiscard]] console::Flow check_lengths(const TextFields& fields, TypedRecord& r);

// read_words, then check_lengths.
[[nodiscard]] console::Flow read_fitting_words(const TextFields& fields, TypedRecord& r);

// Writes the typed words into the fields.
void store_all(const TextFields& fields, const TypedRecord& r);

}  // namespace record_screens
