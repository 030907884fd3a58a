// Changes that run at once: a run that looks again and again while others
// commit ends with every committed change, none passed over, in the order
// a fresh start reads them; an addition running beside others stays
// within its table's room.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <libpq-fe.h>

#include "server_fixture.h"
#include "store/change_log.h"
#include "store/log_place.h"

namespace server_tests {
namespace {

TEST_F(ServerTest, ARunLookingWhileOthersCommitPassesNoChangeOver) {
  constexpr int writers = 8, changes = 150;
  {
    auto first = start({1000000, std::nullopt});
    ASSERT_TRUE(first);
    ASSERT_EQ(first->db->add(course("C1")), ChangeOutcome::committed);
  }
  std::vector<std::unique_ptr<StoreRun>> runs;
  for (int w = 0; w < writers; ++w) {
    runs.push_back(start());
    ASSERT_TRUE(runs.back());
  }
  auto reader = start();
  ASSERT_TRUE(reader);
  std::atomic<int> running{writers};
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([&, w] {
      ServerDatabase& d = *runs[static_cast<std::size_t>(w)]->db;
      for (int k = 0; k < changes; ++k) {
        std::string key = "W" + std::to_string(w) + "-" + std::to_string(k);
        EXPECT_EQ(k % 3 == 2
                      ? d.add_selection("W" + std::to_string(w) + "-" + std::to_string(k - 1), "C1")
                      : d.add(student(key)),
                  ChangeOutcome::committed);
      }
      running -= 1;
    });
  }
  // The reader looks as fast as it can while the writers commit.
  int looks = 0;
  while (running > 0) {
    reader->db->look();
    ++looks;
  }
  for (std::thread& t : threads) t.join();
  std::int64_t last = std::stoll(sql("SELECT max(seq) FROM course_select.change_log"));
  EXPECT_TRUE(look_until(*reader, [&] { return reader->db->last_seen() == last; }));
  auto fresh = start();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->tables.stu.size(), writers * (changes - changes / 3));
  EXPECT_EQ(first_difference(dump(reader->tables), dump(fresh->tables)), "")
      << "the run that looked " << looks << " times";
  for (const auto& run : runs) {
    EXPECT_TRUE(look_until(*run, [&] { return run->db->last_seen() == last; }));
    EXPECT_EQ(first_difference(dump(run->tables), dump(fresh->tables)), "") << "a writer";
  }
}

// A session of the test's own that makes an entry as a run makes it (its
// locks, its log number, the record with that number as its own, the log
// row), and holds its COMMIT back until the test says.
class ChangeInFlight {
 public:
  ChangeInFlight(const std::string& uri, const store::LoggedChange& change,
                 const std::string& write)
      : c_(PQconnectdb(uri.c_str())) {
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    for (unsigned char b : change.fields) {
      hex += digits[b >> 4];
      hex += digits[b & 15];
    }
    const std::string table_lock =
        change.kind == store::ChangeKind::course_entered ? "1129530436" : "1129530435";
    ok_ = run("BEGIN; SELECT pg_advisory_xact_lock_shared(1129530434), "
              "pg_advisory_xact_lock_shared(" +
              table_lock + ")") &&
        run("SELECT nextval('course_select.change_seq')", &seq_) &&
        run(write + " VALUES (" + seq_ + ", '" + change.key +
            "', 'n', 'm', '19', 'cs', 'c1', '101')") &&
        run("INSERT INTO course_select.change_log (seq, run_id, change_no, kind, record_key, "
            "course_key, fields) VALUES (" +
            seq_ + ", 'in flight " + change.key + "', 1, '" +
            std::string(store::kind_name(change.kind)) + "', '" + change.key + "', '', '\\x" + hex +
            "')");
  }
  ~ChangeInFlight() { PQfinish(c_); }
  bool ok() const { return ok_; }
  std::int64_t seq() const { return std::stoll(seq_); }
  bool commit() { return run("SELECT pg_notify('course_select_changes', 'x'); COMMIT"); }
  bool roll_back() { return run("ROLLBACK"); }

 private:
  bool run(const std::string& q, std::string* value = nullptr) {
    PGresult* r = PQexec(c_, q.c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (ok && value) *value = PQgetvalue(r, 0, 0);
    PQclear(r);
    return ok;
  }
  PGconn* c_;
  std::string seq_;
  bool ok_ = false;
};

// Ends a session's change (commits it or rolls it back) `ms` later, on a
// thread of its own, while the test goes on.
class EndLater {
 public:
  EndLater(int ms, std::function<bool()> end)
      : t_([ms, end = std::move(end)] {
          usleep(static_cast<useconds_t>(ms) * 1000);
          EXPECT_TRUE(end());
        }) {}
  ~EndLater() { join(); }
  void join() {
    if (t_.joinable()) t_.join();
  }

 private:
  std::thread t_;
};

const std::string student_write =
    "INSERT INTO course_select.student (seq, stu_ID, stu_name, sex, age, collage, grade, contact)";

// Changes commit at once, so a later log number may commit before an
// earlier one. A run applies the log in the order of its numbers: a run
// whose own change commits past a number still open waits for it, and
// holds the records in the order a fresh start reads them; once the
// number's change has rolled back, the run passes it by.
TEST_F(ServerTest, ARunAppliesTheLogInTheOrderOfItsNumbersWhateverOrderTheyCommitIn) {
  // Room for all the sessions the server allows: entries run at once.
  auto a = start({1000000, std::nullopt});
  auto b = start();
  ASSERT_TRUE(a && b);
  auto newest = [&] { return std::stoll(sql("SELECT max(seq) FROM course_select.change_log")); };
  {
    // S0 takes its number before S1, and commits after it.
    ChangeInFlight s0(uri_, store::entered(student("S0")), student_write);
    ASSERT_TRUE(s0.ok());
    EndLater later(100, [&] { return s0.commit(); });
    ASSERT_EQ(a->db->add(student("S1")), ChangeOutcome::committed);
    later.join();
    ASSERT_EQ(a->tables.stu.size(), 2) << "the run's own change waited for the number before it";
    EXPECT_EQ(a->tables.stu.key_at(0), "S0");
    EXPECT_EQ(a->tables.stu.key_at(1), "S1");
    EXPECT_EQ(a->db->last_seen(), newest());
  }
  {
    // S2's number is taken and rolled back after S3 commits past it.
    ChangeInFlight s2(uri_, store::entered(student("S2")), student_write);
    ASSERT_TRUE(s2.ok());
    EndLater later(100, [&] { return s2.roll_back(); });
    ASSERT_EQ(a->db->add(student("S3")), ChangeOutcome::committed);
    later.join();
    EXPECT_EQ(a->tables.stu.size(), 3);
    EXPECT_EQ(a->db->last_seen(), newest()) << "the rolled-back number still holds the run back";
  }
  // The other run, which only looked, has the same.
  ASSERT_TRUE(look_until(*b, [&] { return b->db->last_seen() == newest(); }));
  auto fresh = start();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(first_difference(dump(a->tables), dump(fresh->tables)), "");
  EXPECT_EQ(first_difference(dump(b->tables), dump(fresh->tables)), "");
}

// A screen shows every change committed before it: a look that reads a
// row past a number still open waits for that number's change.
TEST_F(ServerTest, ALookWaitsForANumberOpenBeforeARowItRead) {
  auto b = start();
  ASSERT_TRUE(b);
  ChangeInFlight s0(uri_, store::entered(student("S0")), student_write);
  ChangeInFlight s1(uri_, store::entered(student("S1")), student_write);
  ASSERT_TRUE(s0.ok() && s1.ok());
  ASSERT_TRUE(s1.commit());
  EndLater later(500, [&] { return s0.commit(); });
  // Long enough for S1's announcement to reach b, an idle session, which
  // the server sends at once.
  usleep(150 * 1000);
  b->db->look();
  later.join();
  ASSERT_EQ(b->tables.stu.size(), 2) << "one look brings both, in their order";
  EXPECT_EQ(b->tables.stu.key_at(0), "S0");
  EXPECT_EQ(b->db->last_seen(), s1.seq());
}

// An addition whose table has ample room runs beside the others, so it
// must be sure of its room whatever the additions running beside it add:
// one for every session the server allows. Run b, stale, has seen an
// empty table of ample room; the others have filled it but for one
// place, and an entry running beside b's takes that one.
TEST_F(ServerTest, AnAdditionBesideOthersLeavesRoomForEverySessionTheServerAllows) {
  const int sessions = std::stoi(sql("SHOW max_connections"));
  const int capacity = 2 * sessions + 50;
  auto a = start({capacity, std::nullopt});
  auto b = start();
  ASSERT_TRUE(a && b);
  for (int k = 1; k < capacity; ++k)
    ASSERT_EQ(a->db->add(student("S" + std::to_string(k))), ChangeOutcome::committed) << k;
  ChangeInFlight last(uri_, store::entered(student("S0")), student_write);
  ASSERT_TRUE(last.ok());
  EndLater later(100, [&] { return last.commit(); });
  EXPECT_EQ(b->db->add(student("SB")), ChangeOutcome::table_full);
  later.join();
  EXPECT_EQ(sql("SELECT count(*) FROM course_select.student"), std::to_string(capacity));
}

}  // namespace
}  // namespace server_tests
