#include "store/sqlite_handles.h"

#include <utility>

#include "store/libsqlite.h"

namespace store::sqlite {

using store::lite;

Connection::~Connection() {
  if (db_) lite().sqlite3_close_v2(db_);
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (db_) lite().sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

bool Connection::open(const std::string& path) {
  int rc = lite().sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                  nullptr);
  if (rc == SQLITE_OK) lite().sqlite3_extended_result_codes(db_, 1);
  return rc == SQLITE_OK;
}

bool Connection::run(const char* sql) {
  return lite().sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string Connection::message() const {
  return db_ ? lite().sqlite3_errmsg(db_) : lite().sqlite3_errstr(SQLITE_NOMEM);
}

int Connection::code() const { return db_ ? lite().sqlite3_errcode(db_) & 0xff : SQLITE_NOMEM; }
int Connection::extended_code() const {
  return db_ ? lite().sqlite3_extended_errcode(db_) : SQLITE_NOMEM;
}

// A statement never prepared needs no library: the store of a run that
// cannot load SQLite lets go of its empty statements too.
Statement::~Statement() {
  if (stmt_) lite().sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    lite().sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

bool Statement::prepare(const Connection& c, std::string_view sql) {
  lite().sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  return lite().sqlite3_prepare_v3(c.get(), sql.data(), static_cast<int>(sql.size()),
                                   SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) == SQLITE_OK;
}

void Statement::bind_blob(int k, std::string_view bytes) {
  // An empty blob is still a value, not NULL: a zero-length one.
  if (bytes.empty())
    lite().sqlite3_bind_zeroblob(stmt_, k, 0);
  else
    lite().sqlite3_bind_blob(stmt_, k, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
}

void Statement::bind_text(int k, std::string_view text) {
  lite().sqlite3_bind_text(stmt_, k, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void Statement::bind_int(int k, std::int64_t value) { lite().sqlite3_bind_int64(stmt_, k, value); }

Step Statement::step() {
  switch (lite().sqlite3_step(stmt_)) {
    case SQLITE_ROW: return Step::row;
    case SQLITE_DONE: return Step::done;
    default: return Step::failed;
  }
}

void Statement::reset() {
  lite().sqlite3_reset(stmt_);
  lite().sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::int_at(int k) const { return lite().sqlite3_column_int64(stmt_, k); }

std::string_view Statement::blob_at(int k) const {
  const void* p = lite().sqlite3_column_blob(stmt_, k);
  int n = lite().sqlite3_column_bytes(stmt_, k);
  // An empty value has no bytes to point at: an empty view of a literal,
  // so that nothing is copied from a null pointer.
  return p ? std::string_view(static_cast<const char*>(p), static_cast<std::size_t>(n))
           : std::string_view("", 0);
}

bool Statement::is_null(int k) const { return lite().sqlite3_column_type(stmt_, k) == SQLITE_NULL; }

Transaction::~Transaction() {
  if (open_) c_.run("ROLLBACK");
}

bool Transaction::begin() {
  open_ = c_.run("BEGIN IMMEDIATE");
  return open_;
}

bool Transaction::commit() {
  if (!open_ || !c_.run("COMMIT")) return false;
  open_ = false;
  return true;
}

}  // namespace store::sqlite
