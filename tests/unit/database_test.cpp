// The database store on a real SQLite file: what a new one holds, every
// change as one transaction that the next open reads back, the limits it
// keeps, and the files it refuses without changing a byte of them.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "database_fixture.h"
#include "files.h"
#include "records/tables.h"
#include "store/database.h"

namespace {

namespace fs = std::filesystem;
using records::course_info;
using records::student_info;
using store::ChangeOutcome;
using store::Database;
using store::RequestedLimits;
using testing_support::read_bytes;
using testing_support::write_bytes;

class DatabaseTest : public database_tests::DatabaseFileTest {
 protected:
  records::Tables loaded(Database& d) {
    records::Tables t;
    std::optional<std::string> fault = d.load(t);
    EXPECT_FALSE(fault) << *fault;
    return t;
  }

  // Runs SQL on the file with the sqlite3 library directly, as another tool.
  void run_sql(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
};

using database_tests::course;
using database_tests::student;

TEST_F(DatabaseTest, ANewDatabaseIsPrivateInWalModeWithOurIdAndVersion) {
  {
    auto d = open();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->limits().capacity, records::default_capacity);
    EXPECT_FALSE(d->limits().width);
    EXPECT_FALSE(d->holds_records());
    EXPECT_EQ(d->add(student("S1")), ChangeOutcome::committed);
    struct stat st {};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((path_ + "-wal").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  auto integer = [&](const char* sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    EXPECT_EQ(sqlite3_step(s), SQLITE_ROW) << sql;
    std::int64_t v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return v;
  };
  EXPECT_EQ(integer("PRAGMA application_id"), store::application_id);
  EXPECT_EQ(integer("PRAGMA user_version"), store::schema_version);
  EXPECT_EQ(integer("SELECT count(*) FROM student"), 1);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST_F(DatabaseTest, ChangesComeBackInOrderWithSelectionsFollowingTheirRecords) {
  {
    auto d = open({50, std::nullopt});
    for (const char* k : {"S1", "S2", "S3"})
      ASSERT_EQ(d->add(student(k)), ChangeOutcome::committed);
    for (const char* k : {"C1", "C2"}) ASSERT_EQ(d->add(course(k)), ChangeOutcome::committed);
    ASSERT_EQ(d->add_selection("S1", "C1"), ChangeOutcome::committed);
    ASSERT_EQ(d->add_selection("S2", "C2"), ChangeOutcome::committed);
    ASSERT_EQ(d->add_selection("S3", "C1"), ChangeOutcome::committed);
    ASSERT_EQ(d->add_selection("S2", "C2"), ChangeOutcome::committed);  // the same pair twice
    // A key edit: the selections follow the new key.
    ASSERT_EQ(d->replace("S2", student("S9", "zz")), ChangeOutcome::committed);
    // A removal takes its selections with it and leaves a gap.
    ASSERT_EQ(d->remove_student("S1"), ChangeOutcome::committed);
    ASSERT_EQ(d->add(student("S4")), ChangeOutcome::committed);
  }
  auto d = open();
  records::Tables t = loaded(*d);
  ASSERT_EQ(t.stu.size(), 3);
  EXPECT_EQ(t.stu.key_at(0), "S9");
  EXPECT_EQ(std::string_view(t.stu[0].stu_name), "zz");
  EXPECT_EQ(t.stu.key_at(1), "S3");
  EXPECT_EQ(t.stu.key_at(2), "S4");
  ASSERT_EQ(t.sel.size(), 3u);
  EXPECT_EQ(t.stu.position_of(t.sel[0].s), 0);  // S9 C2
  EXPECT_EQ(t.cou.position_of(t.sel[0].c), 1);
  EXPECT_EQ(t.stu.position_of(t.sel[1].s), 1);  // S3 C1
  EXPECT_EQ(t.cou.position_of(t.sel[1].c), 0);
  EXPECT_EQ(t.stu.position_of(t.sel[2].s), 0);
  EXPECT_EQ(t.cou[0].people, 1);
  EXPECT_EQ(t.cou[1].people, 2);
  EXPECT_EQ(t.limits.capacity, 50);
  // A course removal takes its selections too.
  ASSERT_EQ(d->remove_course("C2"), ChangeOutcome::committed);
  t = loaded(*d);
  EXPECT_EQ(t.sel.size(), 1u);
  EXPECT_EQ(t.cou.size(), 1);
}

TEST_F(DatabaseTest, AChangeTheDatabaseRefusesLeavesItAsItWas) {
  auto d = open();
  ASSERT_EQ(d->add(student("S1")), ChangeOutcome::committed);
  ASSERT_EQ(d->add(student("S2")), ChangeOutcome::committed);
  EXPECT_EQ(d->add(student("S1")), ChangeOutcome::key_taken);
  EXPECT_EQ(d->replace("S2", student("S1")), ChangeOutcome::key_taken);
  EXPECT_EQ(d->replace("S7", student("S8")), ChangeOutcome::record_missing);
  EXPECT_EQ(d->remove_student("S7"), ChangeOutcome::record_missing);
  EXPECT_EQ(d->add_selection("S1", "C1"), ChangeOutcome::course_missing);
  records::Tables t = loaded(*d);
  ASSERT_EQ(t.stu.size(), 2);
  EXPECT_EQ(t.stu.key_at(1), "S2");
  EXPECT_TRUE(t.sel.empty());
  // Nothing was left open: the next change commits.
  EXPECT_EQ(d->add(student("S3")), ChangeOutcome::committed);
}

TEST_F(DatabaseTest, ValuesThatSqlWouldReadGoInAsBytes) {
  const std::vector<std::string> odd = {"a'b", "x\";--", "%", "_", "a;DROP", "');DELETE", ""};
  {
    auto d = open({10, 255});
    std::string wide(255, 'w');
    for (std::size_t k = 0; k < odd.size(); ++k) {
      student_info r = student(("K" + std::to_string(k)).c_str());
      r.stu_name = odd[k];
      r.contact = wide;
      ASSERT_EQ(d->add(r), ChangeOutcome::committed) << odd[k];
    }
    student_info quoted = student("q'%_;");
    ASSERT_EQ(d->add(quoted), ChangeOutcome::committed);
    ASSERT_EQ(d->add(course("c'%")), ChangeOutcome::committed);
    ASSERT_EQ(d->add_selection("q'%_;", "c'%"), ChangeOutcome::committed);
    // LIKE's and a quote's characters must match only themselves.
    EXPECT_EQ(d->remove_student("q%"), ChangeOutcome::record_missing);
    EXPECT_EQ(d->remove_student("K_"), ChangeOutcome::record_missing);
  }
  auto d = open();
  records::Tables t = loaded(*d);
  ASSERT_EQ(t.stu.size(), static_cast<int>(odd.size()) + 1);
  for (std::size_t k = 0; k < odd.size(); ++k) {
    EXPECT_EQ(std::string_view(t.stu[static_cast<int>(k)].stu_name), odd[k]);
    EXPECT_EQ(std::string_view(t.stu[static_cast<int>(k)].contact).size(), 255u);
  }
  EXPECT_EQ(t.stu.find("q'%_;"), static_cast<int>(odd.size()));
  EXPECT_EQ(t.sel.size(), 1u);
}

TEST_F(DatabaseTest, LimitsAreStoredAndOnlyRaised) {
  { auto d = open({20, std::nullopt}); }
  {
    auto d = open();
    EXPECT_EQ(d->limits().capacity, 20);
    EXPECT_FALSE(d->limits().width);
  }
  EXPECT_NE(refusal({19, std::nullopt}).find("--capacity"), std::string::npos);
  {
    auto d = open({records::most_capacity, 8});
    EXPECT_EQ(d->limits().capacity, records::most_capacity);
    EXPECT_EQ(d->limits().width, 8);  // the name column raised from 4
  }
  {
    auto d = open({std::nullopt, records::most_width});
    EXPECT_EQ(d->limits().width, records::most_width);
  }
  std::string before = read_bytes(path_);
  EXPECT_NE(refusal({std::nullopt, 200}).find("--width"), std::string::npos);
  EXPECT_EQ(read_bytes(path_), before);
  auto d = open({std::nullopt, records::most_width});
  EXPECT_EQ(d->limits().capacity, records::most_capacity);
}

TEST_F(DatabaseTest, LoadRefusesRecordsBeyondTheStoredLimits) {
  {
    auto d = open({2, std::nullopt});
    ASSERT_EQ(d->add(student("S1")), ChangeOutcome::committed);
  }
  // Another tool made the name wider than its column, then added too many.
  run_sql("UPDATE student SET stu_name = X'4142434445'");
  {
    auto d = open();
    records::Tables t;
    EXPECT_TRUE(d->load(t));
    EXPECT_EQ(t.stu.size(), 0);
  }
  run_sql(
      "UPDATE student SET stu_name = 'ab'; INSERT INTO student (stu_ID, stu_name, sex, age, "
      "collage, grade, contact) VALUES ('S2','a','','','','',''), ('S3','a','','','','','')");
  auto d = open();
  records::Tables t;
  std::optional<std::string> fault = d->load(t);
  ASSERT_TRUE(fault);
  EXPECT_NE(fault->find("容量"), std::string::npos) << *fault;
}

// Sequence numbers with gaps of any size, and a sqlite_sequence that
// another tool set too low, still name each selection's records; a
// selection whose number no record has refuses the load.
TEST_F(DatabaseTest, SelectionsFindTheirRecordsWhateverTheGapsInTheNumbers) {
  { auto d = open({10, std::nullopt}); }
  const std::string v = "'m', '19', 'cs', 'c1', '101'";
  run_sql(
      "INSERT INTO student (seq, stu_ID, stu_name, sex, age, collage, grade, contact) VALUES "
      "(3, 'S3', 'a', " +
      v + "), (9000000, 'S9', 'b', " + v + "), (9000002, 'SB', 'c', " + v +
      ");"
      "INSERT INTO course (seq, course_ID, course_name, property, period, credit, time) VALUES "
      "(2, 'C2', 'x', 'r', '1', '1', '1'), (5, 'C5', 'y', 'r', '1', '1', '1');"
      "INSERT INTO selection (student, course) VALUES (9000000, 5), (3, 5), (9000002, 2), "
      "(3, 2); UPDATE sqlite_sequence SET seq = 1 WHERE name = 'course';");
  {
    auto d = open();
    records::Tables t = loaded(*d);
    ASSERT_EQ(t.stu.size(), 3);
    ASSERT_EQ(t.sel.size(), 4u);
    const char* expected[][2] = {{"S9", "C5"}, {"S3", "C5"}, {"SB", "C2"}, {"S3", "C2"}};
    for (std::size_t a = 0; a < 4; ++a) {
      EXPECT_EQ(t.stu.key_at(t.sel[a].s), expected[a][0]) << a;
      EXPECT_EQ(t.cou.key_at(t.sel[a].c), expected[a][1]) << a;
    }
    EXPECT_EQ(t.cou[0].people, 2);
    EXPECT_EQ(t.cou[1].people, 2);
  }
  // Another tool, with foreign keys off, left a selection of no student.
  run_sql("PRAGMA foreign_keys = OFF; INSERT INTO selection (student, course) VALUES (4, 2)");
  auto d = open();
  records::Tables t;
  std::optional<std::string> fault = d->load(t);
  ASSERT_TRUE(fault);
  EXPECT_NE(fault->find("不存在"), std::string::npos) << *fault;
  EXPECT_EQ(t.stu.size(), 0);
}

TEST_F(DatabaseTest, AZeroByteFileIsNewAndAMissingDirectoryIsRefused) {
  write_bytes(path_, "");
  {
    auto d = open();
    EXPECT_FALSE(d->holds_records());
  }
  path_ = dir_ + "/no/such/office.db";
  refusal();
  EXPECT_FALSE(fs::exists(dir_ + "/no"));
}

TEST_F(DatabaseTest, RunsOpenTheDatabaseTogetherAndSeeEachOthersChangesAtTheirNextLook) {
  auto first = open();
  auto second = open();
  ASSERT_TRUE(first && second);
  records::Tables a = loaded(*first), b;
  ASSERT_FALSE(second->load(b));
  ASSERT_EQ(first->add(student("S1")), ChangeOutcome::committed);
  EXPECT_EQ(b.stu.size(), 0) << "nothing is seen before the look";
  EXPECT_TRUE(second->look().empty());
  ASSERT_EQ(b.stu.size(), 1);
  EXPECT_EQ(b.stu.key_at(0), "S1");
  // A change of the second brings its tables along first, then checks.
  EXPECT_EQ(first->add(student("S2")), ChangeOutcome::committed);
  EXPECT_EQ(second->add(student("S2")), ChangeOutcome::key_taken);
  EXPECT_EQ(b.stu.size(), 2);
  EXPECT_EQ(a.stu.size(), 2);
}

// A start reads its tables while other runs commit: whatever moment it
// reads, its students, courses and selections are of that one moment, so
// every selection finds its records and the log mark is the tables'. A
// start that read the students at one moment and the selections at a
// later one would find a selection of a student it never read.
TEST_F(DatabaseTest, AStartReadsOneMomentWhileAnotherRunCommits) {
  auto writer = open();
  ASSERT_TRUE(writer);
  ASSERT_EQ(writer->add(course("C1")), ChangeOutcome::committed);
  std::atomic<bool> stop{false};
  std::atomic<int> made{0};
  std::thread changes([&] {
    for (int k = 0; !stop && k < 100000; ++k) {
      const std::string key = "S" + std::to_string(k);
      if (writer->add(student(key.c_str())) != ChangeOutcome::committed ||
          writer->add_selection(key, "C1") != ChangeOutcome::committed)
        return;
      made = k + 1;
    }
  });
  // Each start is a fresh run, as a clerk's program starting up.
  for (int n = 0; n < 40; ++n) {
    auto reader = open();
    ASSERT_TRUE(reader);
    records::Tables t;
    std::optional<std::string> fault = reader->load(t);
    ASSERT_FALSE(fault) << n << ": " << *fault;
    // Each student came with one selection in the next transaction.
    const int students = t.stu.size(), chosen = static_cast<int>(t.sel.size());
    EXPECT_TRUE(chosen == students || chosen + 1 == students) << n;
    EXPECT_EQ(t.cou[0].people, chosen) << n;
    // The course, then two log rows for each student.
    EXPECT_EQ(reader->last_seen(), 1 + students + chosen) << n;
  }
  stop = true;
  changes.join();
  EXPECT_GT(made.load(), 0);
}

// Files that are no database of ours, each refused and left byte for byte.
TEST_F(DatabaseTest, FilesThatAreNoDatabaseOfOursAreRefusedUnchanged) {
  {
    auto d = open();
    ASSERT_EQ(d->add(student("S1")), ChangeOutcome::committed);
  }
  run_sql("PRAGMA wal_checkpoint(TRUNCATE)");
  const std::string ours = read_bytes(path_);
  std::string random_first_page = ours;
  for (std::size_t k = 0; k < 4096 && k < random_first_page.size(); ++k)
    random_first_page[k] = static_cast<char>((k * 7919 + 13) % 251);
  std::string random_root_page = ours;  // the second page: the first table's root
  for (std::size_t k = 4096; k < 8192 && k < random_root_page.size(); ++k)
    random_root_page[k] = static_cast<char>((k * 7919 + 13) % 251);
  struct Case {
    const char* what;
    std::string bytes;
    const char* sql;  // run on a database of ours first, when set
  };
  const std::vector<Case> cases = {
      {"a text file", "学号\t姓名\r\nS1\tn\r\n", nullptr},
      {"truncated", ours.substr(0, ours.size() / 2), nullptr},
      {"random first page", random_first_page, nullptr},
      {"another program's", {}, "PRAGMA application_id = 7"},
      {"an older version", {}, "PRAGMA user_version = 0"},
      {"a newer version", {}, "PRAGMA user_version = 2"},
  };
  for (const Case& c : cases) {
    fs::remove(path_ + "-wal");
    fs::remove(path_ + "-shm");
    write_bytes(path_, c.sql ? ours : c.bytes);
    if (c.sql) {
      run_sql(std::string(c.sql) + "; PRAGMA wal_checkpoint(TRUNCATE)");
      fs::remove(path_ + "-wal");
      fs::remove(path_ + "-shm");
    }
    const std::string before = read_bytes(path_);
    Database::Opening o = Database::open(path_, {});
    if (o.database) {
      // SQLite may take a page of noise for a database: then reading the
      // tables must refuse it.
      records::Tables t;
      EXPECT_TRUE(o.database->load(t)) << c.what;
      o.database.reset();
    } else {
      EXPECT_NE(o.refusal.find(path_), std::string::npos) << c.what << ": " << o.refusal;
    }
    EXPECT_EQ(read_bytes(path_), before) << c.what;
  }
  // The root page of a table overwritten: opened, refused by the load.
  write_bytes(path_, random_root_page);
  Database::Opening o = Database::open(path_, {});
  if (o.database) {
    records::Tables t;
    EXPECT_TRUE(o.database->load(t));
  }
  fs::remove(path_);
  fs::create_directory(path_);
  EXPECT_NE(refusal().find("目录"), std::string::npos);
}

}  // namespace
