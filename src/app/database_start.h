// The start of a --database run: the database opened (or made) and held,
// its limits settled against the command line, and its tables read into
// the run's tables before any screen. Such a run takes no lock on the
// working directory and settles no commit record there: it never touches
// the text files.
#pragma once

#include <memory>
#include <string>

#include "command_line/options.h"
#include "records/tables.h"
#include "store/database.h"

namespace app {

struct DatabaseStart {
  enum class Status {
    loaded,   // the tables hold the database's records
    refused,  // told on standard error in one line; the file is as it was
  };
  Status status;
  std::unique_ptr<store::Database> database;
  std::string opening;  // with loaded: the line a resumed run shows, GBK
};

// Opens the database that the request names, and with `into` reads its
// records into those tables.
DatabaseStart start_database_run(const command_line::Request& request,
                                 records::Tables* into = nullptr);

// Tells a refusal on standard error: "course-select: " and the line.
void tell_refusal(std::string_view line);

}  // namespace app
