// Each change on the server: one transaction that is logged with the run's
// id, made to the run's tables, and read back the same by a later run;
// and what a change comes to when another run changed the records first.
#include <gtest/gtest.h>

#include "server_fixture.h"

namespace server_tests {
namespace {

TEST_F(ServerTest, EveryChangeIsLoggedAndALaterRunReadsTheSameTables) {
  auto a = start({50, std::nullopt});
  ASSERT_TRUE(a);
  ServerDatabase& d = *a->db;
  for (const char* k : {"S1", "S2", "S3"}) ASSERT_EQ(d.add(student(k)), ChangeOutcome::committed);
  for (const char* k : {"C1", "C2", "C3"}) ASSERT_EQ(d.add(course(k)), ChangeOutcome::committed);
  ASSERT_EQ(d.add_selection("S1", "C1"), ChangeOutcome::committed);
  ASSERT_EQ(d.add_selection("S2", "C2"), ChangeOutcome::committed);
  ASSERT_EQ(d.add_selection("S3", "C1"), ChangeOutcome::committed);
  ASSERT_EQ(d.add_selection("S2", "C2"), ChangeOutcome::committed);  // the same pair twice
  ASSERT_EQ(d.add_selection("S3", "C3"), ChangeOutcome::committed);
  // Key edits: the selections follow the new keys; a course keeps its count.
  ASSERT_EQ(d.replace("S2", student("S9", "zz")), ChangeOutcome::committed);
  ASSERT_EQ(d.replace("C1", course("C7", "art")), ChangeOutcome::committed);
  // Removals take their selections with them.
  ASSERT_EQ(d.remove_student("S1"), ChangeOutcome::committed);
  ASSERT_EQ(d.remove_course("C3"), ChangeOutcome::committed);
  const std::string expected =
      "capacity 50 width -\n"
      "S S9\tzz\tm\t19\tcs\tc1\t101\n"
      "S S3\tn\tm\t19\tcs\tc1\t101\n"
      "C C7\tart\treq\t64\t4\t1 1\n"
      "C C2\tmath\treq\t64\t4\t1 2\n"
      "X S9 C2\n"
      "X S3 C7\n"
      "X S9 C2\n";
  EXPECT_EQ(dump(a->tables), expected);
  auto b = start();
  ASSERT_TRUE(b);
  EXPECT_EQ(dump(b->tables), expected);
  EXPECT_EQ(b->db->last_seen(), a->db->last_seen());
  // One log row a change, each with this run's id and its own number.
  EXPECT_EQ(
      sql("SELECT count(*) FROM course_select.change_log WHERE run_id = '" + d.run_id() + "'"),
      "15");
  EXPECT_EQ(sql("SELECT count(DISTINCT change_no) FROM course_select.change_log"), "15");
  EXPECT_EQ(sql("SELECT string_agg(kind, ',' ORDER BY seq) FROM (SELECT * FROM "
                "course_select.change_log ORDER BY seq DESC LIMIT 4) l"),
            "student_replaced,course_replaced,student_removed,course_removed");
}

// A change's commit returns before the server has flushed it, so that the
// writers' lock is free sooner; the run confirms the change only once the
// server's log is on disk past its commit. The server's own record of what
// it has flushed must hold the commit of each change the moment the change
// is told as made.
TEST_F(ServerTest, AChangeIsConfirmedOnlyOnceItsCommitIsFlushed) {
  sql("CREATE EXTENSION IF NOT EXISTS pg_walinspect");
  const std::string from = sql("SELECT pg_current_wal_flush_lsn()");
  auto a = start();
  ASSERT_TRUE(a);
  for (int k = 0; k < 5; ++k) {
    ASSERT_EQ(a->db->add(student("F" + std::to_string(k))), ChangeOutcome::committed);
    const std::string xid =
        sql("SELECT xmin FROM course_select.change_log ORDER BY seq DESC LIMIT 1");
    EXPECT_EQ(sql("SELECT count(*) FROM pg_get_wal_records_info_till_end_of_wal('" + from +
                  "') WHERE xid = '" + xid +
                  "'::xid AND resource_manager = 'Transaction' AND record_type LIKE 'COMMIT%'"),
              "1")
        << "change " << k << " (transaction " << xid << ") was confirmed before it was flushed";
  }
}

TEST_F(ServerTest, ValuesGoThroughAsParametersByteForByte) {
  auto a = start({10, 255});
  ASSERT_TRUE(a);
  const std::string odd[] = {"O'Neil;--",          "100%", "a_b", "\"x\"", "\xd5\xc5\xc8\xfd",
                             std::string(255, 'w')};
  student_info s{odd[0], odd[1], odd[2], odd[3], odd[4], odd[5], "');DROP_TABLE_x;--"};
  course_info c{odd[1], odd[0], odd[2], odd[3], odd[4], odd[5], 0};
  ASSERT_EQ(a->db->add(s), ChangeOutcome::committed);
  ASSERT_EQ(a->db->add(c), ChangeOutcome::committed);
  ASSERT_EQ(a->db->add_selection(odd[0], odd[1]), ChangeOutcome::committed);
  auto b = start();
  ASSERT_TRUE(b);
  EXPECT_EQ(dump(b->tables), dump(a->tables));
  ASSERT_EQ(b->tables.stu.size(), 1);
  EXPECT_EQ(b->tables.stu.find(odd[0]), 0);
  EXPECT_EQ(b->tables.cou.find(odd[1]), 0);
  EXPECT_EQ(std::string(b->tables.stu[0].contact.view()), "');DROP_TABLE_x;--");
}

TEST_F(ServerTest, AnotherRunsChangeReachesThisRunAtItsNextLook) {
  auto a = start();
  auto b = start();
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->db->add(student("S1")), ChangeOutcome::committed);
  ASSERT_EQ(a->db->add(course("C1")), ChangeOutcome::committed);
  ASSERT_EQ(a->db->add_selection("S1", "C1"), ChangeOutcome::committed);
  EXPECT_TRUE(look_until(*b, [&] { return b->tables.sel.size() == 1; }));
  EXPECT_EQ(dump(b->tables), dump(a->tables));
  // Removals from the middle: the later records and selections move down.
  ASSERT_EQ(a->db->add(student("S2")), ChangeOutcome::committed);
  ASSERT_EQ(a->db->add(course("C2")), ChangeOutcome::committed);
  ASSERT_EQ(a->db->add_selection("S2", "C2"), ChangeOutcome::committed);
  ASSERT_EQ(a->db->remove_student("S1"), ChangeOutcome::committed);
  ASSERT_EQ(a->db->remove_course("C1"), ChangeOutcome::committed);
  EXPECT_TRUE(look_until(*b, [&] { return b->tables.cou.size() == 1; }));
  EXPECT_EQ(dump(b->tables), dump(a->tables));
  EXPECT_EQ(dump(b->tables),
            "capacity 10 width -\nS S2\tn\tm\t19\tcs\tc1\t101\n"
            "C C2\tmath\treq\t64\t4\t1 1\nX S2 C2\n");
  // A run's own changes are not read back again.
  std::int64_t seen = a->db->last_seen();
  a->db->look();
  EXPECT_EQ(a->db->last_seen(), seen);
}

TEST_F(ServerTest, AChangeIsCheckedAgainstTheRecordsAsTheyNowAre) {
  auto a = start({2, std::nullopt});
  auto b = start();  // stale: it never looks before its changes
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->db->add(student("S1")), ChangeOutcome::committed);
  ASSERT_EQ(a->db->add(course("C1")), ChangeOutcome::committed);
  ASSERT_EQ(a->db->add(course("C2")), ChangeOutcome::committed);

  // What a does first, then what b tries, and what b's try comes to.
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    std::function<ChangeOutcome()> change;
    ChangeOutcome expected;
  };
  auto by_a = [&](ChangeOutcome o) { EXPECT_EQ(o, ChangeOutcome::committed); };
  const Case cases[] = {
      {"a key another run took", [] {}, [&] { return b->db->add(student("S1")); },
       ChangeOutcome::key_taken},
      {"a table another run filled", [] {}, [&] { return b->db->add(course("C3")); },
       ChangeOutcome::table_full},
      {"an edit to a key another run holds", [&] { by_a(a->db->add(student("S2"))); },
       [&] { return b->db->replace("S1", student("S2")); }, ChangeOutcome::key_taken},
      {"an edit of a record another run removed", [&] { by_a(a->db->remove_student("S2")); },
       [&] { return b->db->replace("S2", student("S5")); }, ChangeOutcome::record_missing},
      {"a removal of a record another run removed",
       [&] {
         by_a(a->db->add(student("S3")));
         by_a(a->db->remove_student("S3"));
       },
       [&] { return b->db->remove_student("S3"); }, ChangeOutcome::record_missing},
      {"a choice of a student another run removed",
       [&] {
         by_a(a->db->add(student("S4")));
         by_a(a->db->remove_student("S4"));
       },
       [&] { return b->db->add_selection("S4", "C1"); }, ChangeOutcome::student_missing},
      {"a choice of a course another run removed", [&] { by_a(a->db->remove_course("C2")); },
       [&] { return b->db->add_selection("S1", "C2"); }, ChangeOutcome::course_missing},
      {"selections another run filled",
       [&] {
         by_a(a->db->add_selection("S1", "C1"));
         by_a(a->db->add_selection("S1", "C1"));
       },
       [&] { return b->db->add_selection("S1", "C1"); }, ChangeOutcome::table_full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.meanwhile();
    std::string log_before = sql("SELECT count(*) FROM course_select.change_log");
    EXPECT_EQ(c.change(), c.expected);
    // The refused change wrote nothing, and b now holds what a committed.
    EXPECT_EQ(sql("SELECT count(*) FROM course_select.change_log"), log_before);
    EXPECT_EQ(dump(b->tables), dump(a->tables));
  }
  auto fresh = start();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(dump(fresh->tables), dump(a->tables));
}

// The server refuses a change whose rules it cannot be sure of from what
// the run saw; the run then catches up, and a change the records as they
// now are allow is made, once.
TEST_F(ServerTest, AChangeTheServerCouldNotBeSureOfIsMadeOnceTheRunHasCaughtUp) {
  auto a = start({2, std::nullopt});
  auto b = start();  // stale: it never looks before its changes
  ASSERT_TRUE(a && b);
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    std::function<ChangeOutcome()> change;
  };
  auto by_a = [&](ChangeOutcome o) { EXPECT_EQ(o, ChangeOutcome::committed); };
  const Case cases[] = {
      // Two entries since b looked, against the room for two b saw; one
      // has gone again, so there is room for one.
      {"an entry after others filled the table and one left",
       [&] {
         by_a(a->db->add(course("C1")));
         by_a(a->db->add(course("C2")));
         by_a(a->db->remove_course("C1"));
       },
       [&] { return b->db->add(course("C3")); }},
      {"a choice after others filled the selections and one left",
       [&] {
         EXPECT_EQ(b->db->add(student("S2")), ChangeOutcome::committed);
         by_a(a->db->add(student("S1")));
         by_a(a->db->add_selection("S1", "C2"));
         by_a(a->db->add_selection("S1", "C2"));
         by_a(a->db->remove_student("S1"));
       },
       [&] { return b->db->add_selection("S2", "C3"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.meanwhile();
    const std::string log_before = sql("SELECT count(*) FROM course_select.change_log");
    EXPECT_EQ(c.change(), ChangeOutcome::committed);
    EXPECT_EQ(sql("SELECT count(*) FROM course_select.change_log"),
              std::to_string(std::stoll(log_before) + 1));
    EXPECT_TRUE(look_until(*a, [&] { return a->db->last_seen() == b->db->last_seen(); }));
    EXPECT_EQ(dump(b->tables), dump(a->tables));
  }
  auto fresh = start();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(dump(fresh->tables), dump(b->tables));
  EXPECT_EQ(fresh->tables.cou.size(), 2);
  EXPECT_EQ(fresh->tables.sel.size(), 1);
}

// Rows changed behind the log's back (by hand, say) leave a run's tables
// believing what the server no longer holds: the change passes its rules
// but its write touches no row, or fails. It must then commit nothing,
// its log row least of all, and the next change must go through.
TEST_F(ServerTest, AWriteThatTouchesNoRowOrFailsCommitsNothing) {
  auto a = start({20, std::nullopt});
  ASSERT_TRUE(a);
  for (const char* k : {"S1", "S2", "S3", "S4"})
    ASSERT_EQ(a->db->add(student(k)), ChangeOutcome::committed);
  for (const char* k : {"C1", "C2"}) ASSERT_EQ(a->db->add(course(k)), ChangeOutcome::committed);
  ASSERT_EQ(a->db->add_selection("S2", "C1"), ChangeOutcome::committed);
  auto rows = [&] {
    return sql(
        "SELECT string_agg(r, ';' ORDER BY r) FROM (SELECT s::text FROM "
        "course_select.student s UNION ALL SELECT c::text FROM course_select.course c "
        "UNION ALL SELECT l::text FROM course_select.selection l) t(r)");
  };
  struct Case {
    const char* name;
    const char* behind_the_log;
    std::function<ChangeOutcome()> change;
  };
  const Case cases[] = {
      {"an edit of a record gone", "DELETE FROM course_select.student WHERE stu_id = 'S1'",
       [&] { return a->db->replace("S1", student("S1", "new")); }},
      {"a removal of a record gone", "DELETE FROM course_select.student WHERE stu_id = 'S2'",
       [&] { return a->db->remove_student("S2"); }},
      {"a removal of a course gone", "DELETE FROM course_select.course WHERE course_id = 'C2'",
       [&] { return a->db->remove_course("C2"); }},
      {"a choice of a student gone", "DELETE FROM course_select.student WHERE stu_id = 'S3'",
       [&] { return a->db->add_selection("S3", "C1"); }},
      {"an entry of a key taken",
       "INSERT INTO course_select.student (stu_id, stu_name, sex, age, collage, grade, contact) "
       "VALUES ('S9', 'x', 'm', '19', 'cs', 'c1', '101')",
       [&] { return a->db->add(student("S9")); }},
  };
  int next = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sql(c.behind_the_log);
    std::string log_before = sql("SELECT count(*) FROM course_select.change_log");
    std::string rows_before = rows();
    EXPECT_EQ(c.change(), ChangeOutcome::failed);
    EXPECT_EQ(sql("SELECT count(*) FROM course_select.change_log"), log_before);
    EXPECT_EQ(rows(), rows_before);
    std::string key = "T" + std::to_string(++next);
    EXPECT_EQ(a->db->add(student(key)), ChangeOutcome::committed);
    EXPECT_EQ(sql("SELECT count(*) FROM course_select.student WHERE stu_id = '" + key + "'"), "1");
  }
}

TEST_F(ServerTest, OfTwoEditsOfOneRecordTheLastCommitWins) {
  auto a = start();
  auto b = start();
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->db->add(student("S1", "old")), ChangeOutcome::committed);
  ASSERT_EQ(b->db->replace("S1", student("S1", "bee")), ChangeOutcome::committed);
  ASSERT_EQ(a->db->replace("S1", student("S1", "ant")), ChangeOutcome::committed);
  EXPECT_TRUE(look_until(*b, [&] { return b->tables.stu[0].stu_name == "ant"; }));
  auto fresh = start();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(std::string(fresh->tables.stu[0].stu_name.view()), "ant");
}

TEST_F(ServerTest, ARunWhoseLastLookIsOlderThanTheLogReloadsTheTablesWhole) {
  auto a = start({100, std::nullopt});
  auto b = start();
  ASSERT_TRUE(a && b);
  sql("UPDATE course_select.log_kept SET keep_rows = 4");
  ASSERT_EQ(a->db->add(course("C1")), ChangeOutcome::committed);
  for (int k = 0; k < 20; ++k) {
    ASSERT_EQ(a->db->add(student("S" + std::to_string(k))), ChangeOutcome::committed);
    ASSERT_EQ(a->db->add_selection("S" + std::to_string(k), "C1"), ChangeOutcome::committed);
  }
  ASSERT_EQ(a->db->remove_student("S3"), ChangeOutcome::committed);
  // The log was pruned: b's next row is gone.
  EXPECT_GT(std::stoll(sql("SELECT pruned_through FROM course_select.log_kept")), 2);
  EXPECT_LE(std::stoll(sql("SELECT count(*) FROM course_select.change_log")), 4 + 1 + 1);
  EXPECT_TRUE(look_until(*b, [&] { return b->db->last_seen() == a->db->last_seen(); }));
  EXPECT_EQ(dump(b->tables), dump(a->tables));
}

TEST_F(ServerTest, AnImportFillsAnEmptyDatabaseAndLaterEntriesFollowIt) {
  records::Tables t;
  t.limits = {20, std::nullopt};
  t.stu.push_back(student("S1"));
  t.stu.push_back(student("S2"));
  t.cou.push_back(course("C1"));
  records::add_selection(t, 1, 0);
  records::add_selection(t, 0, 0);
  {
    auto d = open({20, std::nullopt});
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->holds_records());
    ASSERT_EQ(d->import(t), ChangeOutcome::committed);
    EXPECT_TRUE(d->holds_records());
  }
  auto a = start();
  ASSERT_TRUE(a);
  EXPECT_EQ(dump(a->tables), dump(t));
  auto b = start();
  ASSERT_TRUE(b);
  ASSERT_EQ(a->db->add(student("S3")), ChangeOutcome::committed);
  ASSERT_EQ(a->db->add_selection("S3", "C1"), ChangeOutcome::committed);
  auto c = start();
  ASSERT_TRUE(c);
  EXPECT_EQ(dump(c->tables), dump(a->tables));
  EXPECT_TRUE(look_until(*b, [&] { return b->tables.sel.size() == 3; }));
  EXPECT_EQ(dump(b->tables), dump(a->tables));
}

// A record added takes its change's log number as its sequence number.
// A schema of version 1, whose records took numbers of their own past the
// log's, is brought to version 2 at the next start, its log's numbers
// moved past the records', so that an entry still follows them.
TEST_F(ServerTest, ASchemaOfVersionOneIsBroughtToTwoAndItsRecordsFollowedByTheNextEntry) {
  {
    auto a = start();
    ASSERT_TRUE(a);
    for (const char* key : {"S1", "S2", "S3"})
      ASSERT_EQ(a->db->add(student(key)), ChangeOutcome::committed);
  }
  sql("UPDATE course_select.student SET seq = seq + 1000; UPDATE course_select.meta SET version = "
      "1");
  auto b = start();
  ASSERT_TRUE(b);
  EXPECT_EQ(sql("SELECT version FROM course_select.meta"), "2");
  ASSERT_EQ(b->db->add(student("S4")), ChangeOutcome::committed);
  auto fresh = start();
  ASSERT_TRUE(fresh);
  ASSERT_EQ(fresh->tables.stu.size(), 4);
  EXPECT_EQ(fresh->tables.stu.key_at(3), "S4");
  EXPECT_EQ(dump(fresh->tables), dump(b->tables));
}

TEST_F(ServerTest, RowsNoProgramOfOursWroteAreRefusedAtTheStart) {
  { ASSERT_TRUE(open()); }
  struct Case {
    const char* name;
    const char* change;
    const char* says;
  };
  const Case cases[] = {
      {"a value wider than its column",
       "INSERT INTO course_select.student (stu_id, stu_name, sex, age, collage, grade, contact) "
       "VALUES ('S1', 'toolongname', '', '', '', '', '')",
       "stu_name 不是本程序能保存的值"},
      {"a value with a space",
       "INSERT INTO course_select.student (stu_id, stu_name, sex, age, collage, grade, contact) "
       "VALUES ('S 1', '', '', '', '', '', '')",
       "stu_ID 不是本程序能保存的值"},
      {"widths of no form we write",
       "UPDATE course_select.column_width SET width = 9 WHERE name = 'sex'",
       "保存的容量或栏宽不是本程序所写"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sql("BEGIN; DELETE FROM course_select.student; UPDATE course_select.column_width SET width = "
        "8 WHERE name <> 'stu_name'; UPDATE course_select.column_width SET width = 4 WHERE name = "
        "'stu_name'; COMMIT");
    sql(c.change);
    ServerDatabase::Opening o = ServerDatabase::open(uri_, {});
    std::string line = o.refusal;
    if (o.database) {
      records::Tables t;
      line = o.database->load(t).value_or("");
      EXPECT_EQ(t.stu.size(), 0);
    }
    EXPECT_NE(line.find(c.says), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace server_tests
