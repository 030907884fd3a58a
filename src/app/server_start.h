// The start of a run on a PostgreSQL server (--database postgresql://...):
// the database opened (its schema made when it has none), its limits
// settled against the command line, and its tables read into the run's
// tables, which the server store keeps up to date from then on.
#pragma once

#include <memory>
#include <string>

#include "command_line/options.h"
#include "records/tables.h"
#include "store/server_database.h"

namespace app {

struct ServerStart {
  std::unique_ptr<store::ServerDatabase> database;  // none: refused, told on standard error
  std::string opening;                              // the line a resumed run shows, GBK
};

// Opens the database that the request names, and reads it into `into`
// when given.
ServerStart start_server_run(const command_line::Request& request, records::Tables* into);

}  // namespace app
