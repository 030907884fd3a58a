#include "records/tables.h"

namespace records {

namespace {

// Which side of a selection names the table a record leaves.
using SelectionSide = Slot select::*;

// One pass: the selections that name slot s go, lowering their course's
// people; the others keep their order. The side is a template argument so
// that the pass compiles to plain loads and stores.
template <SelectionSide side>
void drop_selections_of(Tables& t, Slot s) {
  std::vector<select>& sel = t.sel;
  std::size_t kept = 0;
  for (const select& chosen : sel) {
    if (chosen.*side == s) {
      t.cou.unkeyed(chosen.c).people -= 1;
      continue;
    }
    sel[kept++] = chosen;
  }
  sel.resize(kept);
}

}  // namespace

void add_selection(Tables& t, int s, int c) {
  t.sel.push_back({t.stu.slot_at(s), t.cou.slot_at(c)});
  t.cou.unkeyed(c).people += 1;
}

void remove_student(Tables& t, int p) {
  drop_selections_of<&select::s>(t, t.stu.slot_at(p));
  t.stu.erase(p);
}

// Only a course that somebody has chosen is searched for selections.
void remove_course(Tables& t, int p) {
  if (t.cou[p].people != 0) drop_selections_of<&select::c>(t, t.cou.slot_at(p));
  t.cou.erase(p);
}

}  // namespace records
