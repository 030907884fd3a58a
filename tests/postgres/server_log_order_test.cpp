// The change log read while many runs write at once: a run that looks
// again and again while others commit ends with every committed change,
// none passed over, in the order a fresh start reads them.
#include <gtest/gtest.h>

#include <atomic>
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

// A session of the test's own that makes a course entry as a run makes
// it (its locks, the course, the log row with its number), and holds its
// COMMIT back until the test says.
class ChangeInFlight {
 public:
  ChangeInFlight(const std::string& uri, const std::string& key) : c_(PQconnectdb(uri.c_str())) {
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    for (unsigned char b : store::entered(course(key)).fields) {
      hex += digits[b >> 4];
      hex += digits[b & 15];
    }
    ok_ = run("BEGIN; SELECT pg_current_xact_id(), pg_advisory_xact_lock_shared(1129530434), "
              "pg_advisory_xact_lock(1129530436)") &&
        run("INSERT INTO course_select.course (course_ID, course_name, property, period, credit, "
            "time) VALUES ('" +
            key + "', 'math', 'req', '64', '4', '1')") &&
        run("INSERT INTO course_select.change_log (seq, run_id, change_no, kind, record_key, "
            "course_key, fields) VALUES (nextval('course_select.change_seq'), 'in flight " +
            key + "', 1, 'course_entered', '" + key + "', '', '\\x" + hex + "')");
  }
  ~ChangeInFlight() { PQfinish(c_); }
  bool ok() const { return ok_; }
  bool commit() { return run("SELECT pg_notify('course_select_changes', 'x'); COMMIT"); }
  bool roll_back() { return run("ROLLBACK"); }

 private:
  bool run(const std::string& q) {
    PGresult* r = PQexec(c_, q.c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
    return ok;
  }
  PGconn* c_;
  bool ok_ = false;
};

// Changes of different tables commit at once, so a later log number may
// commit before an earlier one. A run that reads the later one keeps the
// earlier open while its transaction runs, reads it once it commits, and
// passes it by once its transaction has rolled back.
TEST_F(ServerTest, ANumberPassedOverIsReadOnceItsChangeCommitsAndLeftOnceItRollsBack) {
  auto a = start();
  auto b = start();
  ASSERT_TRUE(a && b);
  auto newest = [&] { return std::stoll(sql("SELECT max(seq) FROM course_select.change_log")); };
  {
    ChangeInFlight c7(uri_, "C7");
    ASSERT_TRUE(c7.ok());
    ASSERT_EQ(a->db->add(student("S1")), ChangeOutcome::committed);
    const std::int64_t s1 = newest();
    ASSERT_TRUE(look_until(*b, [&] { return b->tables.stu.size() == 1; }));
    EXPECT_EQ(b->tables.cou.size(), 0);
    EXPECT_LT(b->db->last_seen(), s1) << "the course's number is open";
    // Open for long, the number makes the next look wait for the changes
    // running to end: the course's change commits meanwhile, and the look
    // reads it.
    usleep((store::LogPlace::open_for_ms + 20) * 1000);
    std::thread later([&] {
      usleep(200 * 1000);
      EXPECT_TRUE(c7.commit());
    });
    b->db->look();
    later.join();
    EXPECT_EQ(b->tables.cou.size(), 1);
    EXPECT_EQ(b->db->last_seen(), s1);
  }
  {
    ChangeInFlight c8(uri_, "C8");
    ASSERT_TRUE(c8.ok());
    ASSERT_EQ(a->db->add(student("S2")), ChangeOutcome::committed);
    ASSERT_TRUE(look_until(*b, [&] { return b->tables.stu.size() == 2; }));
    EXPECT_LT(b->db->last_seen(), newest());
    ASSERT_TRUE(c8.roll_back());
    ASSERT_EQ(a->db->add(student("S3")), ChangeOutcome::committed);
    const std::int64_t s3 = newest();
    EXPECT_TRUE(look_until(*b, [&] { return b->db->last_seen() == s3; }))
        << "the rolled-back number still holds the run back";
  }
  auto fresh = start();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(first_difference(dump(b->tables), dump(fresh->tables)), "");
  EXPECT_EQ(fresh->tables.cou.size(), 1);
}

}  // namespace
}  // namespace server_tests
