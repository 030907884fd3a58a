// The records kept in an SQLite database, shared by any number of runs on
// one machine: opening it (or making it), the limits stored in it, reading
// its tables into memory at the start, each change the screens confirm as
// one logged transaction, and bringing the run's tables up to date with
// what other runs committed.
//
// A database belongs to this program when its application id and its
// version are ours; anything else is refused before a byte of it changes.
// The schema is made from the column descriptions (records/columns.h) and
// documented in docs/database.md. Values are the GBK bytes the screens
// take, held as blobs, so that they come back byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/limits.h"
#include "records/record_types.h"
#include "records/tables.h"
#include "store/change_log.h"
#include "store/wal_index_watch.h"

namespace store {

// "CSDB": the PRAGMA application_id of every database this program makes.
inline constexpr std::int32_t application_id = 0x43534442;
// The PRAGMA user_version of the schema below.
inline constexpr int schema_version = 1;
// How long a change waits for a lock that another connection holds.
inline constexpr int busy_timeout_ms = 5000;

// The limits a command line gives, each only when given.
struct RequestedLimits {
  std::optional<int> capacity;
  std::optional<int> width;
};

// How a load sets aside room for the student records.
enum class StudentRoom {
  grown,     // as they come, for a session that goes on to change them
  reserved,  // all at once beforehand, for a run that only reads them
};

class Database {
 public:
  // A database open for the run, or the line that refuses it (GBK, without
  // the program's name and the line end). A refused file is left as it was.
  struct Opening {
    std::unique_ptr<Database> database;
    std::string refusal;
  };

  // Opens FILE, or makes it (mode 0600, in an existing directory only) when
  // it is missing or has no bytes. Other runs may have it open as well.
  // The limits stored in it are raised to the requested ones (a raise is
  // logged, so that the other runs take it too); a request that would
  // lower one is refused.
  static Opening open(const std::string& path, const RequestedLimits& requested);

  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // The limits stored in the database, which are the run's.
  const records::Limits& limits() const { return limits_; }
  const std::string& path() const { return path_; }

  // Reads every table into `into` (made empty under the stored limits), in
  // the order of their sequence numbers, as of one moment; a course's
  // count is its live selections. From then on every change below and
  // every look keeps `into` up to date, so it must outlive this store. An
  // error, or a record that breaks the limits or a value's rules, gives
  // the line that refuses the start; `into` is then empty.
  std::optional<std::string> load(records::Tables& into, StudentRoom room = StudentRoom::grown);

  // Whether any table holds a record.
  bool holds_records();

  // Before a screen that reads the tables: whether another run committed
  // anything is first one look at the shared WAL index's header in memory
  // (no system call when nothing was), and when that changed, at the
  // database's data version; what was committed is applied
  // to the tables from the change log. Lines to show before the screen
  // (none: a commit SQLite reports failed has not happened).
  std::vector<std::string> look();

  // Each change is one write transaction (BEGIN IMMEDIATE) that brings the
  // tables up to date, checks the change's rules against them, then
  // writes, logs and commits it, and makes it in the tables by key. A
  // change that breaks a rule writes nothing and tells which; a wait for
  // the write lock past the busy timeout is a failed change. Before any
  // load the tables are read into the store's own at the first change.
  ChangeOutcome add(const records::student_info& r);
  ChangeOutcome add(const records::course_info& r);
  // The record whose key was `old_key` gets every field of r; the
  // selections that name it follow it. Of two edits the last commit wins.
  ChangeOutcome replace(std::string_view old_key, const records::student_info& r);
  ChangeOutcome replace(std::string_view old_key, const records::course_info& r);
  // The record with its selections.
  ChangeOutcome remove_student(std::string_view key);
  ChangeOutcome remove_course(std::string_view key);
  ChangeOutcome add_selection(std::string_view student_key, std::string_view course_key);

  // Every record of the tables, in their order, into a database that holds
  // none: one transaction, logged as an import (other runs read the tables
  // whole). Progress, when given, is told the records done now and then.
  ChangeOutcome import(
      const records::Tables& t,
      const std::function<void(std::int64_t done, std::int64_t all)>& progress = {});

  // The log's number of the last change the tables hold, and this run's id
  // in the log.
  std::int64_t last_seen() const { return last_seen_; }
  const std::string& run_id() const { return run_id_; }
  // The number the next change of this run takes in the log.
  std::int64_t next_change_no() const { return change_no_ + 1; }

  // SQLite's words for the last failure.
  std::string last_error() const;

  struct Connection;  // the connection and its statements

 private:
  Database();
  std::optional<std::string> settle_limits(const RequestedLimits& requested,
                                           const std::string& given);
  bool prepare_statements();
  // Reads the tables and the log's newest number, in the transaction open.
  std::optional<std::string> read_tables(records::Tables& into, StudentRoom room);
  enum class CaughtUp { yes, no };
  // Applies the log rows after last_seen_ to the tables, or reads them
  // whole when the log no longer reaches back that far; in the
  // transaction open.
  CaughtUp catch_up();
  // The change as one logged write transaction (see add).
  ChangeOutcome make(const LoggedChange& change, const std::function<bool()>& write);
  // Logs the change as this run's next one, in the transaction open; the
  // log's number into `seq`. Prunes the oldest rows now and then.
  bool log_change(const LoggedChange& change, std::int64_t& seq);
  std::int64_t data_version();

  std::string path_;
  records::Limits limits_;
  std::unique_ptr<Connection> c_;
  records::Tables own_;                // the tables of a store no run loaded
  records::Tables* tables_ = nullptr;  // the tables kept up to date
  std::string run_id_;
  std::int64_t change_no_ = 0;
  std::int64_t last_seen_ = 0;      // the log's number of the last change applied
  std::int64_t seen_version_ = -1;  // the data version when the tables were last brought along
  // Made at the first look, once the connection has the WAL index mapped.
  std::unique_ptr<WalIndexWatch> wal_watch_;
};

}  // namespace store
