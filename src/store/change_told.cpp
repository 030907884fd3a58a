#include "store/change_told.h"

#include "console/output.h"
#include "console/screen_ops.h"
#include "records/columns.h"

namespace store {

namespace {

template <class Record>
Record record_of(Words words, std::span<const records::Column<Record>> columns) {
  Record r{};
  std::size_t f = 0;
  for (const records::Column<Record>& c : columns) r.*(c.member) = words[f++];
  return r;
}

Told refused(Conflict why) { return {Change::not_made, console::Flow::go_on, why}; }

}  // namespace

records::student_info student_of(Words w) {
  return record_of<records::student_info>(w, records::student_columns);
}
records::course_info course_of(Words w) {
  return record_of<records::course_info>(w, records::course_columns);
}

Told told_of(ChangeOutcome outcome) {
  switch (outcome) {
    case ChangeOutcome::committed: return {Change::made, console::Flow::go_on};
    case ChangeOutcome::key_taken: return refused(Conflict::key_taken);
    case ChangeOutcome::table_full: return refused(Conflict::table_full);
    case ChangeOutcome::student_missing: return refused(Conflict::student_missing);
    case ChangeOutcome::course_missing: return refused(Conflict::course_missing);
    case ChangeOutcome::record_missing: return refused(Conflict::record_missing);
    case ChangeOutcome::failed: break;
  }
  console::print_line(write_failed_text);
  return {Change::not_made, console::pause_screen()};
}

}  // namespace store
