#include "store/database_store.h"

#include "store/change_told.h"

namespace store {

namespace {

// An entry visit: each record committed as it is typed; there is no file
// to open, close or rewrite.
class DatabaseEntry : public EntryVisit {
 public:
  DatabaseEntry(Database& database, Table t) : database_(database), table_(t) {}

  Began begin() override { return Began::open; }

  Told add(Words words, const Apply&) override {
    return told_of(table_ == Table::students ? database_.add(student_of(words))
                                             : database_.add(course_of(words)));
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

std::unique_ptr<EntryVisit> DatabaseStore::entry_visit(Table t) {
  return std::make_unique<DatabaseEntry>(database_, t);
}

Told DatabaseStore::replace(Table t, int, std::string_view old_key, Words words, const Apply&) {
  return told_of(t == Table::students ? database_.replace(old_key, student_of(words))
                                      : database_.replace(old_key, course_of(words)));
}

Told DatabaseStore::remove(Table t, int, std::string_view key, const Apply&) {
  return told_of(t == Table::students ? database_.remove_student(key)
                                      : database_.remove_course(key));
}

Told DatabaseStore::choose(std::string_view student_key, std::string_view course_key,
                           const Apply&) {
  return told_of(database_.add_selection(student_key, course_key));
}

}  // namespace store
