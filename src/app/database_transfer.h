// --export DIR and --import DIR: the records carried between a database
// (an SQLite file or a PostgreSQL server's)
// and the three text files of a resumed run in DIR, under DIR's lock and
// after DIR's own pending save is settled, so that no run working in DIR
// sees half of either. Neither shows a screen.
#pragma once

#include <string>

#include "store/database.h"
#include "store/server_database.h"

namespace app {

// On a terminal's standard error (TERM set and not dumb), a transfer that
// lasts shows how many of its records are done, on one line drawn again
// over itself: first this long after the transfer begins, so that a short
// one shows nothing, then at most this often; the line is erased at the
// end. Nothing is shown on a pipe or a file.
inline constexpr long progress_delay_ms = 1000;
inline constexpr long progress_interval_ms = 250;

// The three files written into DIR as one commit, each course's count its
// selections; one line on standard output with the counts. The exit
// status: 0, 2 for a refusal (DIR missing or in use, its pending save not
// settled, the database unreadable), 1 for a failed write.
int export_records(store::Database& database, const std::string& dir);
int export_records(store::ServerDatabase& database, const std::string& dir);

// The three files of DIR read by the --resume loader's rules into a
// database that holds no records, in one transaction; one line on standard
// output with the counts. The same statuses.
int import_records(store::Database& database, const std::string& dir);
int import_records(store::ServerDatabase& database, const std::string& dir);

}  // namespace app
