// The change log of an SQLite database shared by several runs: it keeps
// its newest rows and is pruned behind them a batch at a time; a run that
// looked recently is brought along by the rows after its last look, and
// one whose next row was pruned reads the tables whole. Either way a run
// ends holding what a fresh start reads.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database_fixture.h"
#include "records/tables.h"
#include "store/database.h"
#include "tables_dump.h"

namespace {

using store::ChangeOutcome;
using store::Database;
using store::RequestedLimits;
using testing_support::dump;

// A run on the database: its store and the tables it keeps up to date.
struct StoreRun {
  std::unique_ptr<Database> db;
  records::Tables tables;
};

using database_tests::course;
using database_tests::student;

class DatabaseLogTest : public database_tests::DatabaseFileTest {
 protected:
  // A run that has opened the database and loaded its tables.
  std::unique_ptr<StoreRun> start(RequestedLimits limits = {}) {
    auto run = std::make_unique<StoreRun>();
    Database::Opening o = Database::open(path_, limits);
    EXPECT_TRUE(o.database) << o.refusal;
    if (!o.database) return nullptr;
    run->db = std::move(o.database);
    std::optional<std::string> fault = run->db->load(run->tables);
    EXPECT_FALSE(fault) << *fault;
    return run;
  }

  // What a run starting now reads.
  std::string fresh_dump() {
    std::unique_ptr<StoreRun> fresh = start();
    return fresh ? dump(fresh->tables) : std::string("no start");
  }

  // Runs SQL on the file with the sqlite3 library directly, as another
  // tool would, and gives the integers of the first row it returns.
  std::vector<std::int64_t> sql(const std::string& statement) {
    sqlite3* db = nullptr;
    std::vector<std::int64_t> row;
    EXPECT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, statement.c_str(), -1, &s, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    int step = sqlite3_step(s);
    EXPECT_TRUE(step == SQLITE_ROW || step == SQLITE_DONE) << sqlite3_errmsg(db);
    if (step == SQLITE_ROW)
      for (int k = 0; k < sqlite3_column_count(s); ++k) row.push_back(sqlite3_column_int64(s, k));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return row;
  }

  void keep_rows(int rows) { sql("UPDATE log_kept SET keep_rows = " + std::to_string(rows)); }
  std::int64_t pruned_through() { return sql("SELECT pruned_through FROM log_kept").at(0); }
};

// After every change the log holds each row after pruned_through and no
// other; never fewer than keep_rows once it has had as many, at most a
// sixteenth more; and each pruning takes a sixteenth at least, not one row.
TEST_F(DatabaseLogTest, TheLogKeepsItsNewestRowsAndIsPrunedInBatches) {
  auto a = start({1000, std::nullopt});
  ASSERT_TRUE(a);
  const int keep = 64;
  keep_rows(keep);
  ASSERT_EQ(a->db->add(course("C1")), ChangeOutcome::committed);
  std::int64_t pruned_before = 0;
  int prunings = 0;
  for (int k = 0; k < 400; ++k) {
    SCOPED_TRACE("change " + std::to_string(k));
    const std::string key = "S" + std::to_string(k / 2);
    ASSERT_EQ(k % 2 == 0 ? a->db->add(student(key)) : a->db->add_selection(key, "C1"),
              ChangeOutcome::committed);
    std::vector<std::int64_t> log =
        sql("SELECT count(*), min(seq), max(seq), (SELECT pruned_through FROM log_kept) FROM "
            "change_log");
    ASSERT_EQ(log.size(), 4u);
    const std::int64_t rows = log[0], first = log[1], last = log[2], pruned = log[3];
    EXPECT_EQ(last, a->db->last_seen());
    EXPECT_EQ(first, pruned + 1);
    EXPECT_EQ(rows, last - pruned);
    EXPECT_GE(rows, std::min<std::int64_t>(keep, last));
    EXPECT_LE(rows, keep + keep / 16);
    EXPECT_GE(pruned, pruned_before);
    if (pruned != pruned_before) {
      EXPECT_GE(pruned - pruned_before, keep / 16);
      ++prunings;
    }
    pruned_before = pruned;
  }
  EXPECT_GE(pruned_before, 401 - keep - keep / 16);
  EXPECT_GT(prunings, 0);
}

// A run that did not look while more changes were made than the log keeps
// finds its next row pruned and reads the tables whole. The changes it
// missed first are of every kind; the rows still in the log are entries
// its old tables would take, so a run that applied only those would hold
// none of the edits and removals.
TEST_F(DatabaseLogTest, ARunWhoseNextRowWasPrunedReadsTheTablesWhole) {
  auto a = start({100, std::nullopt});
  auto b = start();
  ASSERT_TRUE(a && b);
  keep_rows(8);
  Database& d = *a->db;
  for (const char* k : {"C1", "C2"}) ASSERT_EQ(d.add(course(k)), ChangeOutcome::committed);
  for (const char* k : {"S1", "S2", "S3", "S4"})
    ASSERT_EQ(d.add(student(k)), ChangeOutcome::committed);
  const char* const chosen[][2] = {
      {"S1", "C1"}, {"S2", "C1"}, {"S3", "C2"}, {"S4", "C2"}, {"S1", "C2"}};
  for (const auto& [s, c] : chosen) ASSERT_EQ(d.add_selection(s, c), ChangeOutcome::committed);
  EXPECT_TRUE(b->db->look().empty());
  EXPECT_EQ(dump(b->tables), dump(a->tables));
  const std::int64_t seen = b->db->last_seen();
  ASSERT_EQ(seen, d.last_seen());

  ASSERT_EQ(d.replace("S2", student("S9", "zz")), ChangeOutcome::committed);
  ASSERT_EQ(d.replace("C1", course("C7", "art")), ChangeOutcome::committed);
  ASSERT_EQ(d.remove_student("S1"), ChangeOutcome::committed);
  ASSERT_EQ(d.remove_course("C2"), ChangeOutcome::committed);
  ASSERT_EQ(d.add_selection("S9", "C7"), ChangeOutcome::committed);
  for (int k = 0; k < 12; ++k)
    ASSERT_EQ(d.add(student("T" + std::to_string(k))), ChangeOutcome::committed);
  // Every row of the edits and removals is gone from the log.
  ASSERT_GT(pruned_through(), seen + 5);

  EXPECT_TRUE(b->db->look().empty());
  EXPECT_EQ(b->db->last_seen(), d.last_seen());
  EXPECT_EQ(dump(b->tables), dump(a->tables));
  EXPECT_EQ(dump(b->tables), fresh_dump());
  // From there on b goes by the log again.
  ASSERT_EQ(d.add_selection("T3", "C7"), ChangeOutcome::committed);
  EXPECT_TRUE(b->db->look().empty());
  EXPECT_EQ(dump(b->tables), fresh_dump());
}

// A run that looks after every few changes, fewer than the log keeps, is
// brought along by the log's rows of every kind while the log is pruned
// behind it, and after each look holds what a fresh start reads. That it
// went by the log and never read the tables whole shows at the end: a
// value another program changes in a table without logging it reaches a
// fresh start, not that run.
TEST_F(DatabaseLogTest, ARunThatLookedRecentlyCatchesUpFromTheLogAlone) {
  auto a = start({100, std::nullopt});
  auto b = start();
  ASSERT_TRUE(a && b);
  keep_rows(8);
  Database& d = *a->db;
  for (int r = 0; r < 12; ++r) {
    SCOPED_TRACE("round " + std::to_string(r));
    const std::string s = "S" + std::to_string(r), c = "C" + std::to_string(r);
    const std::string s1 = "S" + std::to_string(r - 1), c2 = "C" + std::to_string(r - 2);
    ASSERT_EQ(d.add(course(c)), ChangeOutcome::committed);
    ASSERT_EQ(d.add(student(s)), ChangeOutcome::committed);
    ASSERT_EQ(d.add_selection(s, c), ChangeOutcome::committed);
    if (r >= 1) {
      ASSERT_EQ(d.add_selection(s1, c), ChangeOutcome::committed);
    }
    switch (r % 4) {
      case 1:
        ASSERT_EQ(d.replace(s1, student(s1, "ed")), ChangeOutcome::committed);
        // A course's new key: its two selections follow it, its count stays.
        ASSERT_EQ(d.replace(c, course("D" + std::to_string(r), "art")), ChangeOutcome::committed);
        break;
      case 2: ASSERT_EQ(d.remove_course(c2), ChangeOutcome::committed); break;
      case 3:
        ASSERT_EQ(d.replace(s1, student("K" + std::to_string(r))), ChangeOutcome::committed);
        break;
      default:
        if (r > 0) {
          ASSERT_EQ(d.remove_student(s1), ChangeOutcome::committed);
        }
    }
    ASSERT_LE(pruned_through(), b->db->last_seen());
    EXPECT_TRUE(b->db->look().empty());
    EXPECT_EQ(b->db->last_seen(), d.last_seen());
    EXPECT_EQ(dump(b->tables), fresh_dump());
  }
  ASSERT_GT(pruned_through(), 8) << "the log was never pruned";
  EXPECT_GE(b->tables.cou.size(), 5);

  sql("UPDATE course SET course_name = CAST('hidden' AS BLOB) WHERE course_ID = CAST('C11' AS "
      "BLOB)");
  ASSERT_EQ(d.add(student("Z1")), ChangeOutcome::committed);
  EXPECT_TRUE(b->db->look().empty());
  EXPECT_EQ(b->db->last_seen(), d.last_seen());
  std::unique_ptr<StoreRun> fresh = start();
  ASSERT_TRUE(fresh);
  const int last_course = b->tables.cou.size() - 1;
  ASSERT_EQ(b->tables.cou.key_at(last_course), "C11");
  EXPECT_EQ(std::string_view(b->tables.cou[last_course].course_name), "math");
  EXPECT_EQ(std::string_view(fresh->tables.cou[last_course].course_name), "hidden");
  EXPECT_EQ(b->tables.stu.key_at(b->tables.stu.size() - 1), "Z1");
}

}  // namespace
