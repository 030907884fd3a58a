// A PostgreSQL server of the tests' own: a cluster made with initdb in a
// temporary directory, run by an unprivileged user (the server refuses to
// run as root; a test that is root hands the directory to `postgres`, or
// to nobody where there is no such user), listening on a Unix socket in
// that directory only. A guard process stops it and removes the directory
// when the test process ends, however it ends. Durability is traded for a
// quick start: no fsync.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace testing_support {

class TestServer {
 public:
  TestServer() = default;
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // Where the server's programs are (/usr/lib/postgresql/VERSION/bin), or
  // nothing when PostgreSQL is not installed.
  static std::optional<std::string> programs();

  // Makes the cluster and starts it; the reason when it cannot.
  std::optional<std::string> start();
  // Stops the server (its clients are cut off) and starts it again, on
  // the same socket and data. A fast stop ends each session's transaction
  // as the session ends; an immediate one kills every session at once, as
  // a crash would, so that no session can take a lock another one held.
  enum class Stop { fast, immediate };
  bool stop(Stop how = Stop::fast);
  bool start_again();
  bool running() const { return running_; }

  const std::string& socket_dir() const { return dir_; }
  static constexpr int port = 5432;
  // The superuser the tests connect as.
  static constexpr const char* user = "course_select_test";

  // A connection URI to a database of the server, with more query
  // parameters when given ("connect_timeout=2").
  std::string uri(const std::string& database, const std::string& more = {}) const;
  // A new empty database; its name.
  std::string new_database();
  // Runs SQL as the superuser in a database; the first column of the
  // first row as text, or the error with "ERROR: " before it.
  std::string sql(const std::string& database, const std::string& statements) const;

 private:
  bool run_as_owner(const std::vector<std::string>& command) const;
  bool start_server();
  std::string bin_, dir_;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  bool running_ = false;
  int guard_pipe_ = -1;
  pid_t guard_ = -1;
  int databases_ = 0;
};

// The server of this test process, started by TestServerEnvironment.
TestServer& test_server();
// Why it is not running, when it is not.
const std::string& test_server_absence();

// Starts the server before the first test and stops it after the last.
class TestServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace testing_support
