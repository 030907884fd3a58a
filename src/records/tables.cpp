#include "records/tables.h"

namespace records {

namespace {

// Never destroyed: the system takes a run's memory back at its end at once,
// where freeing a million records one by one would hold up the exit.
Tables& run_tables = *new Tables;

// Which side of a selection names the table a record leaves.
using SelectionSide = std::int32_t select::*;

// One pass: the selections that name p go, lowering their course's
// people; those that name a later position name one lower. The side is a
// template argument so that the pass compiles to plain loads and stores.
template <SelectionSide side>
void drop_selections_of(int p) {
  std::vector<select>& sel = run_tables.sel;
  std::size_t kept = 0;
  for (const select& chosen : sel) {
    if (chosen.*side == p) {
      run_tables.cou.unkeyed(chosen.c).people -= 1;
      continue;
    }
    select moved = chosen;
    if (moved.*side > p) moved.*side -= 1;
    sel[kept++] = moved;
  }
  sel.resize(kept);
}

// The same pass for a course that nobody has chosen: only the renumbering.
void lower_courses_after(int p) {
  for (select& chosen : run_tables.sel)
    if (chosen.c > p) chosen.c -= 1;
}

}  // namespace

Tables& tables() { return run_tables; }

void install(Tables t) { run_tables = std::move(t); }

void reset_tables(Limits limits) {
  run_tables = Tables{};
  run_tables.limits = limits;
}

void add_selection(int s, int c) {
  run_tables.sel.push_back({s, c});
  run_tables.cou.unkeyed(c).people += 1;
}

void remove_student(int p) {
  drop_selections_of<&select::s>(p);
  run_tables.stu.erase(p);
}

// Only a course that somebody has chosen is searched for selections.
void remove_course(int p) {
  if (run_tables.cou[p].people != 0)
    drop_selections_of<&select::c>(p);
  else
    lower_courses_after(p);
  run_tables.cou.erase(p);
}

}  // namespace records
