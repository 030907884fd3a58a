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

bool Result::skipped() const { return r_ && pq().PQresultStatus(r_) == PGRES_PIPELINE_ABORTED; }

std::string bigint(std::int64_t v) {
  std::string out(8, '\0');
  auto u = static_cast<std::uint64_t>(v);
  for (int k = 7; k >= 0; --k, u >>= 8) out[static_cast<std::size_t>(k)] = static_cast<char>(u);
  return out;
}

Connection::~Connection() { close(); }

Connection::Connection(Connection&& other) noexcept
    : c_(std::exchange(other.c_, nullptr)), prepared_(std::move(other.prepared_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    c_ = std::exchange(other.c_, nullptr);
    prepared_ = std::move(other.prepared_);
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
  prepared_.clear();  // a new connection has none of them
}

bool Connection::usable() const { return c_ && pq().PQstatus(c_) == CONNECTION_OK; }

Result Connection::run(const char* sql) { return Result(pq().PQexec(c_, sql)); }

namespace {

// Parameters as libpq takes them: every one binary.
struct ParamArrays {
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  void add(const char* bytes, std::size_t length) {
    values.push_back(bytes);
    lengths.push_back(static_cast<int>(length));
    formats.push_back(1);
  }
  int count() const { return static_cast<int>(values.size()); }
};

ParamArrays arrays_of(const Statement& s) {
  ParamArrays a;
  for (const std::string& p : s.params) a.add(p.data(), p.size());
  return a;
}

}  // namespace

Result Connection::run(const std::string& sql, std::initializer_list<Param> params) {
  ParamArrays a;
  for (const Param& p : params) a.add(p.is_null ? nullptr : p.bytes.data(), p.bytes.size());
  return Result(pq().PQexecParams(c_, sql.c_str(), a.count(), nullptr, a.values.data(),
                                  a.lengths.data(), a.formats.data(), 1));
}

std::string Connection::prepared(const std::string& sql) {
  auto found = prepared_.find(sql);
  if (found != prepared_.end()) return found->second;
  std::string name = "course_select_" + std::to_string(prepared_.size() + 1);
  Result made(pq().PQprepare(c_, name.c_str(), sql.c_str(), 0, nullptr));
  if (!made.ok()) return {};
  prepared_.emplace(sql, name);
  return name;
}

Result Connection::run(const Statement& s) {
  ParamArrays a = arrays_of(s);
  std::string name = !s.plan_once || !c_ ? std::string() : prepared(s.sql);
  if (!name.empty())
    return Result(pq().PQexecPrepared(c_, name.c_str(), a.count(), a.values.data(),
                                      a.lengths.data(), a.formats.data(), 1));
  return Result(pq().PQexecParams(c_, s.sql.c_str(), a.count(), nullptr, a.values.data(),
                                  a.lengths.data(), a.formats.data(), 1));
}

std::vector<Result> Connection::run_piped(const std::vector<Statement>& statements) {
  const Libpq& p = pq();
  std::vector<Result> out(statements.size());
  if (!c_) return out;
  // The statements a pipeline runs again and again, every change, are
  // planned once for the connection, not at each change while the
  // writers' lock is held.
  std::vector<std::string> names;
  for (const Statement& s : statements) names.push_back(s.plan_once ? prepared(s.sql) : "");
  if (p.PQenterPipelineMode(c_) != 1) return out;
  bool sent = true;
  for (std::size_t k = 0; k < statements.size(); ++k) {
    const Statement& s = statements[k];
    ParamArrays a = arrays_of(s);
    sent = sent &&
        (names[k].empty()
             ? p.PQsendQueryParams(c_, s.sql.c_str(), a.count(), nullptr, a.values.data(),
                                   a.lengths.data(), a.formats.data(), 1)
             : p.PQsendQueryPrepared(c_, names[k].c_str(), a.count(), a.values.data(),
                                     a.lengths.data(), a.formats.data(), 1)) == 1;
  }
  sent = sent && p.PQpipelineSync(c_) == 1;
  // Each statement's results end with a null, the sync's with its own
  // result; a lost connection ends them all.
  std::vector<bool> given(statements.size(), false);
  std::size_t k = 0;
  while (sent && usable()) {
    PGresult* r = p.PQgetResult(c_);
    if (!r) {
      if (++k > statements.size()) break;
      continue;
    }
    if (p.PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
      p.PQclear(r);
      break;
    }
    if (k < statements.size() && !given[k]) {
      out[k] = Result(r);
      given[k] = true;
    } else {
      p.PQclear(r);
    }
  }
  // A connection left in pipeline mode could run nothing else: it is
  // given up, and whoever uses it next finds it lost.
  if (p.PQexitPipelineMode(c_) != 1) close();
  return out;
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

std::vector<Result> Transaction::run_piped(const std::vector<Statement>& then,
                                           const std::vector<Statement>& after) {
  std::vector<Statement> all{{"BEGIN", {}}};
  all.insert(all.end(), then.begin(), then.end());
  all.push_back({"COMMIT", {}});
  all.insert(all.end(), after.begin(), after.end());
  std::vector<Result> results = c_.run_piped(all);
  // A COMMIT that ran ended the transaction, committed or not.
  const bool commit_ran = !results[then.size() + 1].skipped();
  open_ = results.front().ok() && !commit_ran;
  // One of `after` that failed leaves its own transaction aborted.
  if (commit_ran && c_.usable() && pq().PQtransactionStatus(c_.get()) == PQTRANS_INERROR)
    c_.run("ROLLBACK");
  results.erase(results.begin());
  return results;
}

bool Transaction::committed(const Result& commit) {
  return commit.ok() && commit.command() == "COMMIT";
}

bool Transaction::commit() {
  Result r = c_.run("COMMIT");
  bool done = committed(r);
  open_ = false;  // a failed COMMIT has ended the transaction too
  return done;
}

}  // namespace store::pg
