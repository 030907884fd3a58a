#include "store/server_store.h"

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

// An entry visit: each record committed as it is typed.
class ServerEntry : public EntryVisit {
 public:
  ServerEntry(ServerDatabase& database, Table t) : database_(database), table_(t) {}

  Began begin() override { return Began::open; }

  Told add(Words words, const Apply&) override {
    return after_server_change(table_ == Table::students ? database_.add(student_of(words))
                                                         : database_.add(course_of(words)));
  }

  void reopen() override {}
  console::Flow close() override { return console::Flow::go_on; }
  void abandon() override {}
  console::Flow end_visit() override { return console::Flow::go_on; }

 private:
  ServerDatabase& database_;
  Table table_;
};

}  // namespace

Told after_server_change(ChangeOutcome outcome) {
  if (outcome == ChangeOutcome::committed) return {Change::made, console::Flow::go_on};
  console::print_line(write_failed_text);
  return {Change::not_made, console::pause_screen()};
}

std::unique_ptr<EntryVisit> ServerStore::entry_visit(Table t) {
  return std::make_unique<ServerEntry>(database_, t);
}

Told ServerStore::replace(Table t, int, std::string_view old_key, Words words, const Apply&) {
  return after_server_change(t == Table::students ? database_.replace(old_key, student_of(words))
                                                  : database_.replace(old_key, course_of(words)));
}

Told ServerStore::remove(Table t, int, std::string_view key, const Apply&) {
  return after_server_change(t == Table::students ? database_.remove_student(key)
                                                  : database_.remove_course(key));
}

Told ServerStore::choose(std::string_view student_key, std::string_view course_key, const Apply&) {
  return after_server_change(database_.add_selection(student_key, course_key));
}

}  // namespace store
