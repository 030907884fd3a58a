/*
 * Linear scans find a record by its text and keep selections pointing at the right positions.
 */
#include "records/table_ops.h"

namespace records {

int find_first(int last, const std::function<std::string_view(int)>& text_at,
               std::string_view word) {
  for (int p = 0; p <= last; ++p)
    if (text_at(p) == word) return p;
  return -1;
}

void purge_selections(SelectionSide side, int p) {
  int a = 0;
  while (a <= x) {
    if (sel[a].*side == p) {
      delete_sel(a);
      x -= 1;
      a = 0;
    } else {
      a += 1;
    }
  }
}

// Run this after purge_selections: lowered first, a selection naming p + 1 would name p and be
// purged.
void renumber_after(SelectionSide side, int p) {
  for (int a = 0; a <= x; ++a)
    if (sel[a].*side > p) sel[a].*side -= 1;
}

}  // namespace records
