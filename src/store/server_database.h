// The records kept on a PostgreSQL server, shared by any number of runs on
// any number of machines: opening the database (making its schema when it
// has none), the limits stored in it, reading its tables into memory, each
// change as one transaction that is logged, and bringing the run's tables
// up to date with what other runs committed.
//
// How the log is read so that no committed change is ever passed over,
// and what a change does when the server goes away, are described in
// docs/postgresql.md.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "records/limits.h"
#include "records/record_types.h"
#include "records/tables.h"
#include "store/change_log.h"
#include "store/database.h"  // RequestedLimits
#include "store/log_place.h"

namespace store {

namespace pg {
class Result;
class Transaction;
struct Statement;
}  // namespace pg

class ServerDatabase {
 public:
  // A database open for the run, or the line that refuses it (GBK, without
  // the program's name and the line end). A refused database is left as
  // it was.
  struct Opening {
    std::unique_ptr<ServerDatabase> database;
    std::string refusal;
  };

  // Connects by the URI (see server_uri.h), makes the schema when the
  // database has none, checks it when it has one, and raises the limits
  // stored in it to the requested ones; a request that would lower one is
  // refused.
  static Opening open(const std::string& uri, const RequestedLimits& requested);

  ~ServerDatabase();
  ServerDatabase(const ServerDatabase&) = delete;
  ServerDatabase& operator=(const ServerDatabase&) = delete;

  // The limits stored in the database, which are the run's.
  const records::Limits& limits() const { return limits_; }
  // The database as lines name it: the URI as given (it holds no password).
  const std::string& name() const { return name_; }

  // Reads every table into `into` as of one moment, in the order of their
  // sequence numbers, and keeps `into` up to date from then on: every
  // change below and every look brings it along. `into` must outlive this
  // store. An error, or a record that breaks the limits or a value's rules,
  // gives the line that refuses the start; `into` is then empty.
  std::optional<std::string> load(records::Tables& into);

  // Whether any table holds a record.
  bool holds_records();

  // Before a screen that reads the tables: whether another run committed
  // anything is known without a round trip to the server when nothing
  // was; what was committed is applied to the tables. The lines to show
  // before the screen: a change told as failed that was saved after all.
  std::vector<std::string> look();

  // Each change is one transaction, sent in one round trip: the change is
  // checked against the tables as the run last saw them, and the server
  // checks it again, under the change's locks, against the records as
  // they now are; a refusal by either is settled by bringing the tables up
  // to date and checking again. The commit's flush to disk is waited for
  // after the locks are let go, where the flushes of many clerks' changes
  // are one, and the change is confirmed only once it is flushed.
  ChangeOutcome add(const records::student_info& r);
  ChangeOutcome add(const records::course_info& r);
  // The record whose key was `old_key` gets every field of r; the
  // selections that name it follow it. The last commit wins.
  ChangeOutcome replace(std::string_view old_key, const records::student_info& r);
  ChangeOutcome replace(std::string_view old_key, const records::course_info& r);
  // The record with its selections.
  ChangeOutcome remove_student(std::string_view key);
  ChangeOutcome remove_course(std::string_view key);
  ChangeOutcome add_selection(std::string_view student_key, std::string_view course_key);

  // Every record of the tables, in their order, into a database that holds
  // none: one transaction. Progress, when given, is told the records done
  // now and then.
  ChangeOutcome import(
      const records::Tables& t,
      const std::function<void(std::int64_t done, std::int64_t all)>& progress = {});

  // The log's number of the last change the tables hold, and this run's id
  // in the log.
  std::int64_t last_seen() const { return place_.through(); }
  const std::string& run_id() const { return run_id_; }
  // The number the next change of this run takes in the log.
  std::int64_t next_change_no() const { return change_no_ + 1; }

  // The server's words for the last failure.
  const std::string& last_error() const { return last_error_; }

  struct Connection;

 private:
  ServerDatabase();
  std::optional<std::string> settle_schema(const RequestedLimits& requested);
  std::optional<std::string> settle_limits(const RequestedLimits& requested);
  std::optional<std::string> read_tables(records::Tables& into);
  // Connects again, trying until `deadline` (ms on the monotonic clock).
  bool reconnect(std::int64_t deadline);
  bool listen();
  // Reads what the server has sent, without waiting and without asking:
  // whether another run announced a change among it.
  bool others_announced();
  enum class CaughtUp { yes, no };
  CaughtUp catch_up();
  // The read of the log's rows after the run's place, and what catch_up() does
  // with its result.
  pg::Statement catch_up_statement() const;
  CaughtUp caught_up(const pg::Result& log_rows);
  // Catches up until the tables hold every row up to `seq`, waiting for
  // the numbers open before it; no, when the connection fails or they
  // stay open for long.
  CaughtUp catch_up_through(std::int64_t seq);
  // Waits until every change this connection committed is on disk.
  bool flushed();
  // Waits until every change running now has ended; whether it could.
  bool drained();
  // A change's transaction; `write` gives the statement that writes it.
  ChangeOutcome make(const LoggedChange& change, const std::function<pg::Statement()>& write);
  // How the server answered a change sent: it ended (committed or not,
  // or the connection was lost), or the server refused it, perhaps for a
  // deadlock or a serialization failure that may pass when tried again.
  enum class Answer { ended, refused, again };
  struct Attempt {
    Answer answer = Answer::refused;
    bool committed = false, flushed = false;
    std::int64_t seq = 0;  // the log's number for it, once committed
  };
  static constexpr int most_tries = 8;
  Attempt attempt(const LoggedChange& change, const pg::Statement& write, std::int64_t number);
  // What a change that ended comes to: confirmed once it is on disk.
  ChangeOutcome ended(const Attempt& a, std::int64_t number);
  ChangeOutcome settle_lost(std::int64_t change_no);
  // When a window of connect_timeout from now ends, on the monotonic clock.
  std::int64_t window_end() const;

  std::string name_;
  std::string uri_;
  int connect_timeout_s_ = 10;
  records::Limits limits_;
  std::unique_ptr<Connection> c_;
  records::Tables* tables_ = nullptr;
  std::string run_id_;
  std::int64_t change_no_ = 0;
  // Where the run stands in the log.
  LogPlace place_;
  // The sessions the server allows at once (its max_connections), each of
  // which may be adding a record.
  std::int64_t server_sessions_ = 100;
  std::int64_t applied_rows_ = 0;  // rows applied, and whole reads, so far
  // Set by a new connection: the next catch-up reads the tables whole.
  bool read_whole_ = false;
  bool catch_up_due_ = false;           // a change's own rows did not come back with it
  std::set<std::int64_t> told_failed_;  // this run's changes told as failed that may yet commit
  std::vector<std::string> notes_;
  std::string last_error_;
};

}  // namespace store
