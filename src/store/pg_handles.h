// Thin owners of libpq's handles: a connection, a result and a
// transaction, each let go of when it goes out of scope, so that no path
// through the server store leaks one or leaves a transaction open. Every
// value goes in as a parameter in binary form, never into the text of a
// statement, and comes back in binary form: a value is its bytes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace store::pg {

class Result {
 public:
  Result() = default;
  explicit Result(pg_result* r) : r_(r) {}
  ~Result();
  Result(Result&& other) noexcept;
  Result& operator=(Result&& other) noexcept;
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;

  // Whether the statement ran: it gave rows, or ran to its end.
  bool ok() const;
  int rows() const;
  bool is_null(int row, int column) const;
  // A column's bytes, as the binary result format gives them.
  std::string_view bytes(int row, int column) const;
  // A bigint, integer or smallint column (binary, network order).
  std::int64_t integer(int row, int column) const;
  // The SQLSTATE of a failure ("40001", ...), empty when there is none.
  std::string sqlstate() const;
  // The server's message of a failure, its first line only.
  std::string message() const;
  // The command's tag: "COMMIT", or "ROLLBACK" for a COMMIT of a failed
  // transaction.
  std::string_view command() const;
  // Whether the server waits for the rows of a COPY ... FROM STDIN.
  bool copying_in() const;
  // Whether the statement was never run: it was sent in a pipeline after
  // one that failed.
  bool skipped() const;

 private:
  pg_result* r_ = nullptr;
};

// A parameter: its bytes, or SQL's NULL.
struct Param {
  Param(std::string_view b) : bytes(b) {}    // NOLINT: a parameter is made from any bytes
  Param(const char* b) : bytes(b) {}         // NOLINT
  Param(const std::string& b) : bytes(b) {}  // NOLINT
  static Param null() {
    Param p("");
    p.is_null = true;
    return p;
  }
  std::string_view bytes;
  bool is_null = false;
};

// A statement and its parameters' bytes (each binary, as run() takes
// them), kept until it is sent with others. One with parameters, or one
// marked to be, is planned once for the connection; BEGIN, COMMIT or a
// SET have nothing to plan.
struct Statement {
  std::string sql;
  std::vector<std::string> params;
  bool plan_once = !params.empty();
};

// A bigint as a parameter's bytes (network order), for a column of that type.
std::string bigint(std::int64_t v);

class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects with libpq's keywords and values (the first URI among them
  // expanded); whether the connection is made.
  bool open(std::initializer_list<std::pair<const char*, const char*>> settings);
  void close();

  bool is_open() const { return c_ != nullptr; }
  // Whether the connection is open and not known to be broken.
  bool usable() const;
  pg_conn* get() const { return c_; }

  // Statements without parameters, any number; the last one's result.
  Result run(const char* sql);
  // One statement; every parameter is binary (bytea or bigint, as its
  // place in the statement says) and so is every column of the result.
  Result run(const std::string& sql, std::initializer_list<Param> params);
  // A statement the store runs again and again: one with parameters is
  // planned once for the connection, at its first run.
  Result run(const Statement& s);
  // The statements sent at once in a pipeline and answered in one round
  // trip: a result for each, in their order. Once one fails the server
  // skips the rest (skipped()); a result the server never gave, the
  // connection lost, is not ok().
  std::vector<Result> run_piped(const std::vector<Statement>& statements);

  // libpq's words for the connection's last failure, first line only.
  std::string message() const;

 private:
  // The name under which the server keeps a statement's plan on this
  // connection, prepared at its first use; empty when it cannot be.
  std::string prepared(const std::string& sql);

  pg_conn* c_ = nullptr;
  std::unordered_map<std::string, std::string> prepared_;
};

// A transaction at READ COMMITTED, rolled back when it goes out of scope
// uncommitted.
class Transaction {
 public:
  explicit Transaction(Connection& c) : c_(c) {}
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // BEGIN and the statements given after it, in one round trip.
  bool begin(const std::string& then = {});
  bool commit();
  // BEGIN, `then`, COMMIT and `after` (statements outside the
  // transaction), the whole transaction in one pipeline: the results of
  // `then`, the COMMIT's, then those of `after`. A statement that fails
  // makes the server skip the rest: the transaction stays open, to be
  // rolled back, and a transaction begun in `after` is rolled back at once.
  std::vector<Result> run_piped(const std::vector<Statement>& then,
                                const std::vector<Statement>& after = {});
  // Whether a COMMIT's result tells of a commit.
  static bool committed(const Result& commit);

 private:
  Connection& c_;
  bool open_ = false;
};

}  // namespace store::pg
