// The records kept in an SQLite database: opening it (or making it), the
// limits stored in it, reading its tables into memory at the start, and
// each change the screens confirm as one transaction.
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

#include "records/limits.h"
#include "records/record_types.h"
#include "records/tables.h"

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

// What a change came to.
enum class Outcome {
  committed,  // the database holds it
  failed,     // the database is as it was before it (disk full, I/O error, busy)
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
  // it is missing or has no bytes; then holds it for this run alone. The
  // limits stored in it are raised to the requested ones; a request that
  // would lower one is refused.
  static Opening open(const std::string& path, const RequestedLimits& requested);

  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // The limits stored in the database, which are the run's.
  const records::Limits& limits() const { return limits_; }
  const std::string& path() const { return path_; }

  // Reads every table into `into` (made empty under the stored limits), in
  // the order of their sequence numbers; a course's count is its live
  // selections. An error, or a record that breaks the limits or a value's
  // rules, gives the line that refuses the start; `into` is then empty.
  std::optional<std::string> load(records::Tables& into, StudentRoom room = StudentRoom::grown);

  // Whether any table holds a record.
  bool holds_records();

  // Each change is one transaction, committed before this returns.
  Outcome add(const records::student_info& r);
  Outcome add(const records::course_info& r);
  // The record whose key was `old_key` gets every field of r; the
  // selections that name it follow it.
  Outcome replace(std::string_view old_key, const records::student_info& r);
  Outcome replace(std::string_view old_key, const records::course_info& r);
  // The record with its selections.
  Outcome remove_student(std::string_view key);
  Outcome remove_course(std::string_view key);
  Outcome add_selection(std::string_view student_key, std::string_view course_key);

  // Every record of the tables, in their order, into a database that holds
  // none: one transaction. Progress, when given, is told the records done
  // now and then.
  Outcome import(const records::Tables& t,
                 const std::function<void(std::int64_t done, std::int64_t all)>& progress = {});

  // SQLite's words for the last failure.
  std::string last_error() const;

  struct Connection;  // the connection and its statements

 private:
  Database();
  // Runs `body` in one write transaction and commits it; a body that
  // answers false rolls it back.
  Outcome in_one_transaction(const std::function<bool()>& body);
  std::optional<std::string> settle_limits(const RequestedLimits& requested,
                                           const std::string& given);
  bool prepare_statements();

  std::string path_;
  records::Limits limits_;
  std::unique_ptr<Connection> c_;
  int hold_ = -1;  // the descriptor that holds the file for this run
};

}  // namespace store
