// Table operations that the student and the course screens share: finding a
// record by a text field, removing a record together with its selections.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "records/tables.h"

namespace records {

// The first position 0..last whose text equals word byte for byte (same
// bytes, same length; case counts), or -1.
int find_first(int last, const std::function<std::string_view(int)>& text_at,
               std::string_view word);

// Which side of a selection names the record being removed.
using SelectionSide = std::int32_t select::*;

// Removes every selection whose `side` names position p, one at a time
// through delete_sel, scanning again from 0 after each removal.
void purge_selections(SelectionSide side, int p);

// A record at position p is about to leave its table: every selection that
// names a later position of that table now names one position lower.
void renumber_after(SelectionSide side, int p);

// Closes the gap at position p: each later record moves down one place in
// ascending order and the counter drops. The former last slot keeps its
// bytes.
template <class Record, std::size_t N>
void remove_at(std::array<Record, N>& table, std::int32_t& last, int p) {
  for (int d = p + 1; d <= last; ++d) table[d - 1] = table[d];
  last -= 1;
}

}  // namespace records
