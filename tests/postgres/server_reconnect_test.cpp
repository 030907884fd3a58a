// A server that goes away in the middle of a run: the run connects again
// within connect_timeout, and a change whose fate was unknown counts as
// made exactly when the log holds its id. The server is the real one,
// stopped and started again, or reached through a link that loses what a
// network would lose.
#include <gtest/gtest.h>

#include <thread>

#include <libpq-fe.h>
#include "server_fixture.h"

#include "server_link.h"

namespace server_tests {
namespace {

using testing_support::ServerLink;

class ReconnectTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    link_ = std::make_unique<ServerLink>(test_server().socket_dir() + "/.s.PGSQL." +
                                         std::to_string(TestServer::port));
  }
  void TearDown() override {
    if (!test_server().running()) test_server().start_again();
  }
  // A URI that reaches the server through the link.
  std::string linked(const std::string& more = "connect_timeout=2") {
    return "postgresql:///" + database_ + "?host=" + link_->socket_dir() +
        "&port=" + std::to_string(TestServer::port) + "&user=" + TestServer::user + "&" + more;
  }
  std::string logged(const std::string& run_id) {
    return sql("SELECT count(*) FROM course_select.change_log WHERE run_id = '" + run_id + "'");
  }
  std::unique_ptr<ServerLink> link_;
};

TEST_F(ReconnectTest, ALookWhenNothingChangedSendsTheServerNothing) {
  auto a = start({}, linked());
  auto other = start();
  ASSERT_TRUE(a && other);
  std::size_t before = link_->bytes_from_clients();
  for (int k = 0; k < 50; ++k) EXPECT_TRUE(a->db->look().empty());
  EXPECT_EQ(link_->bytes_from_clients(), before);
  ASSERT_EQ(other->db->add(student("S1")), ChangeOutcome::committed);
  EXPECT_TRUE(look_until(*a, [&] { return a->tables.stu.size() == 1; }));
  EXPECT_GT(link_->bytes_from_clients(), before);
}

TEST_F(ReconnectTest, ACommitWhoseAnswerWasLostCountsAsMadeWhenTheLogHoldsIt) {
  auto a = start({}, linked());
  ASSERT_TRUE(a);
  link_->lose_answer_to_next_commit();
  EXPECT_EQ(a->db->add(student("S1")), ChangeOutcome::committed);
  EXPECT_TRUE(link_->lost_an_answer());
  EXPECT_EQ(a->tables.stu.size(), 1);
  EXPECT_EQ(logged(a->db->run_id()), "1");
  // The run goes on, on its new connection, and nothing is told twice.
  EXPECT_EQ(a->db->add(student("S2")), ChangeOutcome::committed);
  EXPECT_TRUE(a->db->look().empty());
  auto fresh = start();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(dump(fresh->tables), dump(a->tables));
}

TEST_F(ReconnectTest, AChangeToldAsFailedThatWasMadeIsToldBeforeTheNextScreen) {
  auto a = start({}, linked());
  ASSERT_TRUE(a);
  ASSERT_EQ(a->db->add(course("C1")), ChangeOutcome::committed);
  ASSERT_EQ(a->db->add(student("S1")), ChangeOutcome::committed);
  // The answer is lost, and no connection can be made again in time.
  link_->lose_answer_to_next_commit();
  link_->refuse(true);
  EXPECT_EQ(a->db->add_selection("S1", "C1"), ChangeOutcome::failed);
  EXPECT_TRUE(link_->lost_an_answer());
  EXPECT_EQ(a->tables.sel.size(), 0u);
  EXPECT_EQ(a->db->look(), std::vector<std::string>{}) << "still no server";
  link_->refuse(false);
  std::vector<std::string> notes;
  EXPECT_TRUE(look_until(
      *a, [&] { return a->tables.sel.size() == 1; }, &notes));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "注意：先前提示写入失败的修改（学生 S1 选修课程 C1）其实已经保存。");
  EXPECT_EQ(a->tables.cou[0].people, 1);
  EXPECT_TRUE(a->db->look().empty()) << "told once";
}

TEST_F(ReconnectTest, AServerStoppedInTheMiddleOfAChangeThatComesBackFindsNoIdAndTheChangeFailed) {
  auto a = start({}, uri_ + "&connect_timeout=10");
  ASSERT_TRUE(a);
  ASSERT_EQ(a->db->add(student("S1")), ChangeOutcome::committed);
  // Another session holds the writers' lock, so the change waits in the
  // middle while the server stops and starts again. The stop kills both
  // sessions at once: had the holder's ended first, the change could have
  // taken the lock and committed before its own session ended.
  PGconn* holder = PQconnectdb(uri_.c_str());
  PQclear(PQexec(holder, "BEGIN; SELECT pg_advisory_xact_lock(1129530434)"));
  std::thread restart([&] {
    usleep(300 * 1000);
    test_server().stop(TestServer::Stop::immediate);
    usleep(500 * 1000);
    test_server().start_again();
  });
  EXPECT_EQ(a->db->add(student("S2")), ChangeOutcome::failed);
  restart.join();
  PQfinish(holder);
  EXPECT_EQ(a->tables.stu.size(), 1);
  EXPECT_EQ(logged(a->db->run_id()), "1");
  EXPECT_EQ(sql("SELECT count(*) FROM course_select.student"), "1");
  // The next change goes through on the new connection.
  EXPECT_EQ(a->db->add(student("S2")), ChangeOutcome::committed);
  EXPECT_TRUE(a->db->look().empty()) << "nothing to tell after a clean failure";
}

TEST_F(ReconnectTest, NoServerWithinTheConnectTimeoutIsAFailedChange) {
  auto a = start({}, uri_ + "&connect_timeout=2");
  ASSERT_TRUE(a);
  ASSERT_TRUE(test_server().stop());
  EXPECT_EQ(a->db->add(student("S1")), ChangeOutcome::failed);
  EXPECT_EQ(a->tables.stu.size(), 0);
  ASSERT_TRUE(test_server().start_again());
  EXPECT_EQ(sql("SELECT count(*) FROM course_select.student"), "0");
  EXPECT_EQ(a->db->add(student("S1")), ChangeOutcome::committed);
}

TEST_F(ReconnectTest, ARunWhoseServerRestartedBetweenScreensCatchesUpAtItsNextLook) {
  auto a = start({}, uri_ + "&connect_timeout=5");
  ASSERT_TRUE(a);
  ASSERT_TRUE(test_server().stop());
  ASSERT_TRUE(test_server().start_again());
  {
    auto other = start();
    ASSERT_TRUE(other);
    ASSERT_EQ(other->db->add(student("S9")), ChangeOutcome::committed);
  }
  // Its old connection is gone, and so was the announcement.
  EXPECT_TRUE(look_until(*a, [&] { return a->tables.stu.size() == 1; }));
  EXPECT_EQ(a->db->add(student("S1")), ChangeOutcome::committed);
  EXPECT_EQ(a->tables.stu.size(), 2);
}

// A server that stops before it has flushed a change may come back without
// it, though other runs saw it committed, and give its log number to the
// next change. Here the loss is made by hand while the run is cut off:
// the record and its log row go, and the sequence is set back. A run that
// went on from its last number would keep the lost record and pass over
// the change that took its number; one that reads the tables whole after
// connecting again holds what the server holds.
TEST_F(ReconnectTest, ARunThatConnectsAgainReadsTheTablesWholeSinceTheServerMayHaveLostWhatItSaw) {
  auto a = start({}, uri_ + "&connect_timeout=5");
  auto other = start();
  ASSERT_TRUE(a && other);
  ASSERT_EQ(other->db->add(student("S1")), ChangeOutcome::committed);
  ASSERT_TRUE(look_until(*a, [&] { return a->tables.stu.size() == 1; }));
  other.reset();
  ASSERT_TRUE(test_server().stop());
  ASSERT_TRUE(test_server().start_again());
  sql("DELETE FROM course_select.student WHERE stu_ID = 'S1'::bytea;"
      "DELETE FROM course_select.change_log WHERE seq = (SELECT max(seq) FROM "
      "course_select.change_log);"
      "SELECT setval('course_select.change_seq', (SELECT max(seq) FROM course_select.change_log))");
  auto later = start();
  ASSERT_TRUE(later);
  ASSERT_EQ(later->db->add(student("S2")), ChangeOutcome::committed);
  EXPECT_TRUE(look_until(*a, [&] { return dump(a->tables) == dump(later->tables); }))
      << first_difference(dump(a->tables), dump(later->tables));
}

}  // namespace
}  // namespace server_tests
