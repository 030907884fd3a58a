// The store of a run on a PostgreSQL server: every change one logged
// transaction that the server database makes in the run's tables itself,
// by key, after bringing them up to date, so the screen's own step into
// the tables is not taken (its positions may have moved meanwhile).
#pragma once

#include "store/server_database.h"
#include "store/store.h"

namespace store {

class ServerStore : public Store {
 public:
  explicit ServerStore(ServerDatabase& database) : database_(database) {}

  std::unique_ptr<EntryVisit> entry_visit(Table t) override;
  Told replace(Table t, int pos, std::string_view old_key, Words words,
               const Apply& apply) override;
  Told remove(Table t, int pos, std::string_view key, const Apply& apply) override;
  Told choose(std::string_view student_key, std::string_view course_key,
              const Apply& apply) override;

 private:
  ServerDatabase& database_;
};

// A committed change is in the tables already; anything else shows the
// write failure with its pause. (A change another run's records refused
// is told so too until the screens have texts of their own for it.)
Told after_server_change(ChangeOutcome outcome);

}  // namespace store
