#include "store/database_store.h"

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

records::student_info student_of(Words w) {
  return record_of<records::student_info>(w, records::student_columns);
}
records::course_info course_of(Words w) {
  return record_of<records::course_info>(w, records::course_columns);
}

// An entry visit: each record committed as it is typed; there is no file
// to open, close or rewrite.
class DatabaseEntry : public EntryVisit {
 public:
  DatabaseEntry(Database& database, Table t) : database_(database), table_(t) {}

  Began begin() override { return Began::open; }

  Told add(Words words, const Apply& apply) override {
    Outcome o = table_ == Table::students ? database_.add(student_of(words))
                                          : database_.add(course_of(words));
    return after_commit(o, apply);
  }

  void reopen() override {}
  console::Flow close() override { return console::Flow::go_on; }
  void abandon() override {}
  console::Flow end_visit() override { return console::Flow::go_on; }

 private:
  Database& database_;
  Table table_;
};

}  // namespace

Told after_commit(Outcome outcome, const Apply& apply) {
  if (outcome == Outcome::committed) {
    apply();
    return {Change::made, console::Flow::go_on};
  }
  console::print_line(write_failed_text);
  return {Change::not_made, console::pause_screen()};
}

std::unique_ptr<EntryVisit> DatabaseStore::entry_visit(Table t) {
  return std::make_unique<DatabaseEntry>(database_, t);
}

Told DatabaseStore::replace(Table t, int, std::string_view old_key, Words words,
                            const Apply& apply) {
  Outcome o = t == Table::students ? database_.replace(old_key, student_of(words))
                                   : database_.replace(old_key, course_of(words));
  return after_commit(o, apply);
}

Told DatabaseStore::remove(Table t, int, std::string_view key, const Apply& apply) {
  Outcome o = t == Table::students ? database_.remove_student(key) : database_.remove_course(key);
  return after_commit(o, apply);
}

Told DatabaseStore::choose(std::string_view student_key, std::string_view course_key,
                           const Apply& apply) {
  return after_commit(database_.add_selection(student_key, course_key), apply);
}

}  // namespace store
