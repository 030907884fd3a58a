// The load tests of both engines: sixteen runs of the real program at once
// on one SQLite file, and on one database of the tests' own PostgreSQL
// server, each typing 300 seeded random changes; then the same with one
// run killed at random moments and started again (clerks_load.h).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>

#include "clerks_load.h"
#include "test_server.h"

namespace {

namespace fs = std::filesystem;
using load_tests::Change;
using load_tests::LoadPlan;
using load_tests::LogRow;
using load_tests::Tables;

::testing::Environment* const server_environment =
    ::testing::AddGlobalTestEnvironment(new testing_support::TestServerEnvironment);

const char* const student_columns = "stu_ID, stu_name, sex, age, collage, grade, contact";
const char* const course_columns = "course_ID, course_name, property, period, credit, time";

// The SQLite file, read back with the sqlite3 library as another tool.
class SqliteEngine : public load_tests::Engine {
 public:
  SqliteEngine() {
    std::string pattern = (fs::temp_directory_path() / "clerks_load.XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  ~SqliteEngine() override { fs::remove_all(dir_); }
  std::string target() const override { return dir_ + "/office.db"; }

  std::vector<LogRow> log() override {
    std::vector<LogRow> rows;
    each(
        "SELECT run_id, change_no, kind, record_key, course_key, fields FROM change_log "
        "ORDER BY seq",
        [&](const std::vector<std::string>& r) {
          rows.push_back({r[0], std::atoll(r[1].c_str()), {r[2], r[3], r[4], r[5]}});
        });
    return rows;
  }

  Tables tables() override {
    Tables t;
    auto joined = [](const std::vector<std::string>& r) {
      std::string out;
      for (const std::string& v : r) out += (out.empty() && &v == &r.front() ? "" : "\t") + v;
      return out;
    };
    each(std::string("SELECT ") + student_columns + " FROM student ORDER BY seq",
         [&](const std::vector<std::string>& r) { t.students.push_back(joined(r)); });
    each(std::string("SELECT ") + course_columns + " FROM course ORDER BY seq",
         [&](const std::vector<std::string>& r) { t.courses.push_back(joined(r)); });
    each("SELECT stu_ID, course_ID FROM selection_keys ORDER BY seq",
         [&](const std::vector<std::string>& r) { t.selections.push_back(joined(r)); });
    return t;
  }

 private:
  void each(const std::string& sql, const std::function<void(const std::vector<std::string>&)>& f) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(target().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::vector<std::string> r;
      for (int k = 0; k < sqlite3_column_count(s); ++k) {
        const char* v = static_cast<const char*>(sqlite3_column_blob(s, k));
        r.emplace_back(v ? v : "", static_cast<std::size_t>(sqlite3_column_bytes(s, k)));
      }
      f(r);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
  }
  std::string dir_;
};

// A database of the test server, read back with SQL as another tool.
class ServerEngine : public load_tests::Engine {
 public:
  ServerEngine() : database_(testing_support::test_server().new_database()) {}
  std::string target() const override { return testing_support::test_server().uri(database_); }

  std::vector<LogRow> log() override {
    std::vector<LogRow> rows;
    for (const std::vector<std::string>& r :
         rows_of("SELECT run_id, change_no::text, kind, " + text("record_key") + ", " +
                 text("course_key") + ", " + text("fields") +
                 " FROM course_select.change_log ORDER BY seq"))
      rows.push_back({r[0], std::atoll(r[1].c_str()), {r[2], r[3], r[4], r[5]}});
    return rows;
  }

  Tables tables() override {
    Tables t;
    auto fields = [&](const std::string& list) {
      std::string out, column;
      for (char c : list + ",") {
        if (c == ' ') continue;
        if (c != ',') {
          column += c;
          continue;
        }
        out += (out.empty() ? "" : " || E'\\t' || ") + text(column);
        column.clear();
      }
      return out;
    };
    for (const auto& r :
         rows_of("SELECT " + fields(student_columns) + " FROM course_select.student ORDER BY seq"))
      t.students.push_back(r[0]);
    for (const auto& r :
         rows_of("SELECT " + fields(course_columns) + " FROM course_select.course ORDER BY seq"))
      t.courses.push_back(r[0]);
    for (const auto& r : rows_of("SELECT " + text("stu_id") + " || E'\\t' || " + text("course_id") +
                                 " FROM course_select.selection_keys ORDER BY seq"))
      t.selections.push_back(r[0]);
    return t;
  }

 private:
  // A bytea column as text (the clerks type only ASCII).
  static std::string text(const std::string& column) {
    return "coalesce(encode(" + column + ", 'escape'), '')";
  }
  // Every row of a query, its columns apart: the server gives the first
  // column of the first row, so the rows come joined with bytes no value
  // holds.
  std::vector<std::vector<std::string>> rows_of(const std::string& query) {
    std::string select = query.substr(7, query.find(" FROM ") - 7);
    std::string rest = query.substr(query.find(" FROM "));
    std::size_t order = rest.find(" ORDER BY ");
    std::string by = rest.substr(order + 10);
    rest = rest.substr(0, order);
    std::string columns;
    int depth = 0;
    std::string piece;
    std::vector<std::string> pieces;
    for (char c : select) {
      if (c == '(') depth += 1;
      if (c == ')') depth -= 1;
      if (c == ',' && depth == 0) {
        pieces.push_back(piece);
        piece.clear();
        continue;
      }
      piece += c;
    }
    pieces.push_back(piece);
    for (const std::string& p : pieces) columns += (columns.empty() ? "" : " || chr(2) || ") + p;
    std::string all = testing_support::test_server().sql(
        database_,
        "SELECT coalesce(string_agg(" + columns + ", chr(1) ORDER BY " + by + "), '')" + rest);
    EXPECT_FALSE(all.starts_with("ERROR: ")) << all;
    std::vector<std::vector<std::string>> out;
    std::size_t from = 0;
    while (!all.empty() && from <= all.size()) {
      std::size_t end = all.find('\1', from);
      std::string row = all.substr(from, end == std::string::npos ? std::string::npos : end - from);
      std::vector<std::string> cells;
      std::size_t f = 0, sep;
      while ((sep = row.find('\2', f)) != std::string::npos) {
        cells.push_back(row.substr(f, sep - f));
        f = sep + 1;
      }
      cells.push_back(row.substr(f));
      out.push_back(cells);
      if (end == std::string::npos) break;
      from = end + 1;
    }
    return out;
  }
  std::string database_;
};

bool server_here() {
  if (!testing_support::TestServer::programs()) return false;
  return testing_support::test_server().running();
}

TEST(ClerksLoad, SixteenRunsOnOneSqliteFile) {
  SqliteEngine engine;
  load_tests::run_clerks(
      engine, LoadPlan{.clerks = std::getenv("CLERKS") ? std::atoi(std::getenv("CLERKS")) : 16});
}

TEST(ClerksLoad, SixteenRunsOnOneSqliteFileWithOneKilledAtRandomMoments) {
  SqliteEngine engine;
  load_tests::run_clerks(engine, LoadPlan{.seed = 424242, .kill_one = true});
}

TEST(ClerksLoad, SixteenRunsOnOnePostgresqlDatabase) {
  if (!server_here()) GTEST_SKIP() << "PostgreSQL is not installed here (setup/test installs it)";
  ServerEngine engine;
  load_tests::run_clerks(
      engine, LoadPlan{.clerks = std::getenv("CLERKS") ? std::atoi(std::getenv("CLERKS")) : 16});
}

TEST(ClerksLoad, SixteenRunsOnOnePostgresqlDatabaseWithOneKilledAtRandomMoments) {
  if (!server_here()) GTEST_SKIP() << "PostgreSQL is not installed here (setup/test installs it)";
  ServerEngine engine;
  load_tests::run_clerks(engine, LoadPlan{.seed = 424242, .kill_one = true});
}

}  // namespace
