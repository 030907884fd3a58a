// Reading the typed values of a record. The words are read into a scratch
// record first and stored only once they all fit, so that a record whose
// input ended halfway is never half stored.
#pragma once

#include <string>
#include <vector>

#include "console/flow.h"
#include "record_screens/kind.h"
#include "store/store.h"

namespace record_screens {

// The typed values of one record, in field order: one for each column.
struct TypedRecord {
  explicit TypedRecord(const TextColumns& columns) : word(columns.size()) {}

  std::vector<std::string> word;

  Words words() const { return word; }
};

// Reads one word for each text field.
[[nodiscard]] console::Flow read_words(TypedRecord& r);

// Checks field f: while its word is longer than the column holds, or (for a
// store whose next start loads only words) is no word that the next start
// would load, says why, discards the rest of the line and reads one word
// again.
[[nodiscard]] console::Flow check_value(const TextColumns& columns, store::TypedValues rule,
                                        TypedRecord& r, int f);

// check_value for every field, in record order.
[[nodiscard]] console::Flow check_values(const TextColumns& columns, store::TypedValues rule,
                                         TypedRecord& r);

// read_words, then check_values.
[[nodiscard]] console::Flow read_fitting_words(const TextColumns& columns, store::TypedValues rule,
                                               TypedRecord& r);

}  // namespace record_screens
