// The text fields of a table's records as the shared screens use them:
// reading one, and finding a record by its key or its name.
#pragma once

#include <string_view>

#include "record_screens/kind.h"

namespace record_screens {

// The first position whose field f holds exactly `word` (same bytes, same
// length), or -1: through the key index for the key, a scan for any other
// field.
int find_in(const Kind& k, const records::Tables& t, int f, std::string_view word);

// The answer to a prompt for a record's key, shaped like a number read.
struct KeyAnswer {
  enum class Status {
    found,    // position holds the record whose key was typed
    missing,  // no record has the key typed
    ended,    // input ended before a key was typed
  };
  Status status;
  int position = -1;
};

// Reads one word and finds the record whose key it is, compared whole
// however long it is: cutting it could find a record it does not name.
KeyAnswer read_key(const Kind& k, const records::Tables& t);

}  // namespace record_screens
