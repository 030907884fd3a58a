#include "store/pg_handles.h"

#include "store/libpq.h"

#include <cstring>
#include <utility>
#include <vector>

namespace store::pg {

namespace {

std::string first_line(const char* text) {
  std::string s = text ? text : "";
  std::size_t end = s.find('\n');
  if (end != std::string::npos) s.resize(end);
  return s;
}

}  // namespace

Result::~Result() { pq().PQclear(r_); }

Result::Result(Result&& other) noexcept : r_(std::exchange(other.r_, nullptr)) {}

Result& Result::operator=(Result&& other) noexcept {
  if (this != &other) {
    pq().PQclear(r_);
    r_ = std::exchange(other.r_, nullptr);
  }
  return *this;
}

bool Result::ok() const {
  ExecStatusType s = r_ ? pq().PQresultStatus(r_) : PGRES_FATAL_ERROR;
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

int Result::rows() const { return r_ ? pq().PQntuples(r_) : 0; }

bool Result::is_null(int row, int column) const { return pq().PQgetisnull(r_, row, column) != 0; }

std::string_view Result::bytes(int row, int column) const {
  return {pq().PQgetvalue(r_, row, column),
          static_cast<std::size_t>(pq().PQgetlength(r_, row, column))};
}

std::int64_t Result::integer(int row, int column) const {
  std::string_view b = bytes(row, column);
  std::uint64_t v = 0;
  for (unsigned char c : b) v = (v << 8) | c;
  // A four- or two-byte integer is sign-extended from its width.
  if (b.size() < 8 && !b.empty() && (static_cast<unsigned char>(b[0]) & 0x80))
    v |= ~std::uint64_t{0} << (8 * b.size());
  return static_cast<std::int64_t>(v);
}

std::string Result::sqlstate() const {
  const char* s = r_ ? pq().PQresultErrorField(r_, PG_DIAG_SQLSTATE) : nullptr;
  return s ? s : "";
}

std::string Result::message() const {
  const char* m = r_ ? pq().PQresultErrorField(r_, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  return first_line(m);
}

std::string_view Result::command() const { return r_ ? pq().PQcmdStatus(r_) : ""; }

bool Result::copying_in() const { return r_ && pq().PQresultStatus(r_) == PGRES_COPY_IN; }

std::string bigint(std::int64_t v) {
  std::string out(8, '\0');
  auto u = static_cast<std::uint64_t>(v);
  for (int k = 7; k >= 0; --k, u >>= 8) out[static_cast<std::size_t>(k)] = static_cast<char>(u);
  return out;
}

Connection::~Connection() { close(); }

Connection::Connection(Connection&& other) noexcept : c_(std::exchange(other.c_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    c_ = std::exchange(other.c_, nullptr);
  }
  return *this;
}

bool Connection::open(std::initializer_list<std::pair<const char*, const char*>> settings) {
  close();
  std::vector<const char*> keywords, values;
  for (const auto& [k, v] : settings) {
    keywords.push_back(k);
    values.push_back(v);
  }
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  c_ = pq().PQconnectdbParams(keywords.data(), values.data(), 1);
  // The server's notices are no part of a screen.
  if (c_)
    pq().PQsetNoticeProcessor(
        c_, [](void*, const char*) {}, nullptr);
  return c_ && pq().PQstatus(c_) == CONNECTION_OK;
}

void Connection::close() {
  if (c_) pq().PQfinish(c_);
  c_ = nullptr;
}

bool Connection::usable() const { return c_ && pq().PQstatus(c_) == CONNECTION_OK; }

Result Connection::run(const char* sql) { return Result(pq().PQexec(c_, sql)); }

Result Connection::run(const std::string& sql, std::initializer_list<Param> params) {
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  for (const Param& p : params) {
    values.push_back(p.is_null ? nullptr : p.bytes.data());
    lengths.push_back(static_cast<int>(p.bytes.size()));
    formats.push_back(1);
  }
  return Result(pq().PQexecParams(c_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                  values.data(), lengths.data(), formats.data(), 1));
}

std::string Connection::message() const {
  return c_ ? first_line(pq().PQerrorMessage(c_)) : "out of memory";
}

Transaction::~Transaction() {
  if (open_ && c_.usable()) c_.run("ROLLBACK");
}

bool Transaction::begin(const std::string& then) {
  open_ = c_.run(("BEGIN;" + then).c_str()).ok();
  return open_;
}

bool Transaction::commit() {
  Result r = c_.run("COMMIT");
  bool done = r.ok() && r.command() == "COMMIT";
  open_ = false;  // a failed COMMIT has ended the transaction too
  return done;
}

}  // namespace store::pg
