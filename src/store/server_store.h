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

  std::vector<std::string> look() override;
  // The server database's load takes only words, as SQLite's does.
  TypedValues typed_values() const override { return TypedValues::words; }
  std::unique_ptr<EntryVisit> entry_visit(Table t) override;
  Told replace(Table t, int pos, std::string_view old_key, Words words,
               const Apply& apply) override;
  Told remove(Table t, int pos, std::string_view key, const Apply& apply) override;
  Told choose(std::string_view student_key, std::string_view course_key,
              const Apply& apply) override;

 private:
  ServerDatabase& database_;
};

}  // namespace store
