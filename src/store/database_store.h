// The store of a --database run on SQLite: every change one logged
// transaction that the database makes in the run's tables itself, by key,
// after bringing them up to date with what other runs committed, so the
// screen's own step into the tables is not taken (its positions may have
// moved meanwhile). The database is the run's only record, so a run has
// nothing unsaved at its end.
#pragma once

#include "store/database.h"
#include "store/store.h"

namespace store {

class DatabaseStore : public Store {
 public:
  explicit DatabaseStore(Database& database) : database_(database) {}

  std::vector<std::string> look() override { return database_.look(); }
  // The database's load takes only words (Database::load).
  TypedValues typed_values() const override { return TypedValues::words; }

  std::unique_ptr<EntryVisit> entry_visit(Table t) override;
  Told replace(Table t, int pos, std::string_view old_key, Words words,
               const Apply& apply) override;
  Told remove(Table t, int pos, std::string_view key, const Apply& apply) override;
  Told choose(std::string_view student_key, std::string_view course_key,
              const Apply& apply) override;

 private:
  Database& database_;
};

}  // namespace store
