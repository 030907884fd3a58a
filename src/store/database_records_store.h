// The store of a run whose records a database keeps, on SQLite or on a
// PostgreSQL server: every change one logged transaction that the database
// makes in the run's tables itself, by key, after bringing them up to date
// with what other runs committed, so the screen's own step into the tables
// is not taken (its positions may have moved meanwhile). The database is
// the run's only record, so a run has nothing unsaved at its end. Both
// engines' databases offer the same changes; this is written once for
// either.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/change_told.h"
#include "store/store.h"

namespace store {

template <class RecordsDatabase>
class DatabaseRecordsStore : public Store {
 public:
  explicit DatabaseRecordsStore(RecordsDatabase& database) : database_(database) {}

  std::vector<std::string> look() override { return database_.look(); }
  // A database's load takes only words.
  TypedValues typed_values() const override { return TypedValues::words; }

  std::unique_ptr<EntryVisit> entry_visit(Table t) override {
    return std::make_unique<Entry>(database_, t);
  }

  Told replace(Table t, int, std::string_view old_key, Words words, const Apply&) override {
    return told_of(t == Table::students ? database_.replace(old_key, student_of(words))
                                        : database_.replace(old_key, course_of(words)));
  }

  Told remove(Table t, int, std::string_view key, const Apply&) override {
    return told_of(t == Table::students ? database_.remove_student(key)
                                        : database_.remove_course(key));
  }

  Told choose(std::string_view student_key, std::string_view course_key, const Apply&) override {
    return told_of(database_.add_selection(student_key, course_key));
  }

 private:
  // An entry visit: each record committed as it is typed; there is no file
  // to open, close or rewrite.
  class Entry : public EntryVisit {
   public:
    Entry(RecordsDatabase& database, Table t) : database_(database), table_(t) {}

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
    RecordsDatabase& database_;
    Table table_;
  };

  RecordsDatabase& database_;
};

}  // namespace store
