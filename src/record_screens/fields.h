// The text fields of a table's records as the shared screens use them:
// reading one, finding a record by one, and writing them side by side.
#pragma once

#include <string>
#include <string_view>

#include "console/row.h"
#include "record_screens/kind.h"

namespace record_screens {

// The text of field f of the record at pos.
std::string_view text_at(const Kind& k, int pos, int f);

// The first of the positions 0..last whose field f holds exactly `word`
// (same bytes, same length), or -1.
int find_in(const Kind& k, int f, std::string_view word, int last);

// The texts of all the fields, separated by single tabs.
std::string tab_joined(const TextFields& fields);

// Adds the same to a row of a screen.
void add_tab_joined(console::Row& row, const TextFields& fields);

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
KeyAnswer read_key(const Kind& k);

}  // namespace record_screens
