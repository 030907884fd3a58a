#include "records/tables.h"

namespace records {

namespace {

// Which side of a selection names the table a record leaves.
using SelectionSide = std::int32_t select::*;

// One pass: the selections that name p go, lowering their course's
// people; those that name a later position name one lower. The side is a
// template argument so that the pass compiles to plain loads and stores.
template <SelectionSide side>
void drop_selections_of(Tables& t, int p) {
  std::vector<select>& sel = t.sel;
  std::size_t kept = 0;
  for (const select& chosen : sel) {
    if (chosen.*side == p) {
      t.cou.unkeyed(chosen.c).people -= 1;
      continue;
    }
    select moved = chosen;
    if (moved.*side > p) moved.*side -= 1;
    sel[kept++] = moved;
  }
  sel.resize(kept);
}

// The same pass for a course that nobody has chosen: only the renumbering.
void lower_courses_after(Tables& t, int p) {
  for (select& chosen : t.sel)
    if (chosen.c > p) chosen.c -= 1;
}

}  // namespace

void add_selection(Tables& t, int s, int c) {
  t.sel.push_back({s, c});
  t.cou.unkeyed(c).people += 1;
}

void remove_student(Tables& t, int p) {
  drop_selections_of<&select::s>(t, p);
  t.stu.erase(p);
}

// Only a course that somebody has chosen is searched for selections.
void remove_course(Tables& t, int p) {
  if (t.cou[p].people != 0)
    drop_selections_of<&select::c>(t, p);
  else
    lower_courses_after(t, p);
  t.cou.erase(p);
}

}  // namespace records
