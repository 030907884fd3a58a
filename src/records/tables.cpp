#include "records/tables.h"

namespace records {

namespace {

// Never destroyed: the system takes a run's memory back at its end at once,
// where freeing a million records one by one would hold up the exit.
Tables& run_tables = *new Tables;

// Which side of a selection names the table a record leaves.
using SelectionSide = Slot select::*;

// One pass: the selections that name slot s go, lowering their course's
// people; the others keep their order. The side is a template argument so
// that the pass compiles to plain loads and stores.
template <SelectionSide side>
void drop_selections_of(Slot s) {
  std::vector<select>& sel = run_tables.sel;
  std::size_t kept = 0;
  for (const select& chosen : sel) {
    if (chosen.*side == s) {
      run_tables.cou.unkeyed(chosen.c).people -= 1;
      continue;
    }
    sel[kept++] = chosen;
  }
  sel.resize(kept);
}

}  // namespace

Tables& tables() { return run_tables; }

void install(Tables t) { run_tables = std::move(t); }

void reset_tables(Limits limits) {
  run_tables = Tables{};
  run_tables.limits = limits;
}

void add_selection(int s, int c) {
  run_tables.sel.push_back({run_tables.stu.slot_at(s), run_tables.cou.slot_at(c)});
  run_tables.cou.unkeyed(c).people += 1;
}

void remove_student(int p) {
  drop_selections_of<&select::s>(run_tables.stu.slot_at(p));
  run_tables.stu.erase(p);
}

// Only a course that somebody has chosen is searched for selections.
void remove_course(int p) {
  if (run_tables.cou[p].people != 0) drop_selections_of<&select::c>(run_tables.cou.slot_at(p));
  run_tables.cou.erase(p);
}

}  // namespace records
