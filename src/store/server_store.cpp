#include "store/server_store.h"

#include "store/change_told.h"

namespace store {

namespace {

// An entry visit: each record committed as it is typed.
class ServerEntry : public EntryVisit {
 public:
  ServerEntry(ServerDatabase& database, Table t) : database_(database), table_(t) {}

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
  ServerDatabase& database_;
  Table table_;
};

}  // namespace

std::vector<std::string> ServerStore::look() { return database_.look(); }

std::unique_ptr<EntryVisit> ServerStore::entry_visit(Table t) {
  return std::make_unique<ServerEntry>(database_, t);
}

Told ServerStore::replace(Table t, int, std::string_view old_key, Words words, const Apply&) {
  return told_of(t == Table::students ? database_.replace(old_key, student_of(words))
                                      : database_.replace(old_key, course_of(words)));
}

Told ServerStore::remove(Table t, int, std::string_view key, const Apply&) {
  return told_of(t == Table::students ? database_.remove_student(key)
                                      : database_.remove_course(key));
}

Told ServerStore::choose(std::string_view student_key, std::string_view course_key, const Apply&) {
  return told_of(database_.add_selection(student_key, course_key));
}

}  // namespace store
