// The store of a --database run: every change one transaction, committed
// before the tables take it. The database is the run's only record, so a
// run has nothing unsaved at its end.
#pragma once

#include "store/database.h"
#include "store/store.h"

namespace store {

class DatabaseStore : public Store {
 public:
  explicit DatabaseStore(Database& database) : database_(database) {}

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

// The tables take the change when it was committed; otherwise the failure
// is shown with its pause, and the tables stay as they are.
Told after_commit(Outcome outcome, const Apply& apply);

}  // namespace store
