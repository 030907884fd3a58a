// Thin owners of SQLite's handles: a connection, a prepared statement and
// a transaction, each let go of when it goes out of scope, so that no path
// through the store leaks one or leaves a transaction open. Every value
// goes in through a bound parameter, never into the text of a statement.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace store::sqlite {

// What a step of a statement came to.
enum class Step {
  row,     // a row is there to read
  done,    // the statement has run to its end
  failed,  // an error: the connection's message says which
};

class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens an existing file for reading and writing; never creates one.
  // false with the message when it cannot.
  bool open(const std::string& path);

  bool is_open() const { return db_ != nullptr; }
  sqlite3* get() const { return db_; }

  // Runs statements without parameters; false when one fails.
  bool run(const char* sql);

  // The last error, in SQLite's words, and its code.
  std::string message() const;
  int code() const;
  int extended_code() const;

 private:
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Prepares the statement, kept for many runs; false when it fails.
  bool prepare(const Connection& c, std::string_view sql);
  bool is_prepared() const { return stmt_ != nullptr; }

  // Parameters count from 1. A blob is copied by SQLite only when the
  // statement runs, so `bytes` must live until then.
  void bind_blob(int k, std::string_view bytes);
  void bind_text(int k, std::string_view text);
  void bind_int(int k, std::int64_t value);

  Step step();
  // Back to the start with every parameter cleared, ready to run again.
  void reset();

  // Columns count from 0.
  std::int64_t int_at(int k) const;
  std::string_view blob_at(int k) const;
  bool is_null(int k) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// A write transaction begun at once (BEGIN IMMEDIATE), so that it holds
// the database's write lock before it reads what its change depends on.
// Rolled back when it goes out of scope uncommitted.
class Transaction {
 public:
  explicit Transaction(Connection& c) : c_(c) {}
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool begin();
  bool commit();

 private:
  Connection& c_;
  bool open_ = false;
};

}  // namespace store::sqlite
