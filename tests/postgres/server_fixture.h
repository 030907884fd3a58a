// What the tests of the server store share: the test server, started once
// for the test process, a new database for each test, and stores opened
// on it as a run opens them.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "records/tables.h"
#include "store/server_database.h"
#include "tables_dump.h"
#include "test_server.h"

namespace server_tests {

using records::course_info;
using records::student_info;
using store::ChangeOutcome;
using store::RequestedLimits;
using store::ServerDatabase;
using testing_support::test_server;
using testing_support::TestServer;

inline ::testing::Environment* const server_environment =
    ::testing::AddGlobalTestEnvironment(new testing_support::TestServerEnvironment);

// A run on the database: its store and the tables it keeps.
struct StoreRun {
  std::unique_ptr<ServerDatabase> db;
  records::Tables tables;
};

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TestServer::programs())
      GTEST_SKIP() << "PostgreSQL is not installed here (setup/test installs it)";
    ASSERT_TRUE(test_server().running()) << testing_support::test_server_absence();
    database_ = test_server().new_database();
    uri_ = test_server().uri(database_);
  }

  std::unique_ptr<ServerDatabase> open(RequestedLimits limits = {}, std::string uri = {}) {
    ServerDatabase::Opening o = ServerDatabase::open(uri.empty() ? uri_ : uri, limits);
    EXPECT_TRUE(o.database) << o.refusal;
    return std::move(o.database);
  }

  // A run that has loaded the tables.
  std::unique_ptr<StoreRun> start(RequestedLimits limits = {}, std::string uri = {}) {
    auto run = std::make_unique<StoreRun>();
    run->db = open(limits, uri);
    if (!run->db) return nullptr;
    std::optional<std::string> fault = run->db->load(run->tables);
    EXPECT_FALSE(fault) << *fault;
    return run;
  }

  // The refusal of opening, which must refuse.
  std::string refusal(RequestedLimits limits = {}, std::string uri = {}) {
    ServerDatabase::Opening o = ServerDatabase::open(uri.empty() ? uri_ : uri, limits);
    EXPECT_FALSE(o.database);
    return o.refusal;
  }

  std::string sql(const std::string& statements) {
    return test_server().sql(database_, statements);
  }

  std::string database_, uri_;
};

inline student_info student(const std::string& key, const char* name = "n") {
  return {key, name, "m", "19", "cs", "c1", "101"};
}
inline course_info course(const std::string& key, const char* name = "math") {
  return {key, name, "req", "64", "4", "1", 0};
}

// Looks, as before each screen, until `done` holds or five seconds have
// passed: another run's announcement reaches this one a moment after its
// commit. Whether it held; the lines the looks gave, into `notes`.
inline bool look_until(StoreRun& run, const std::function<bool()>& done,
                       std::vector<std::string>* notes = nullptr) {
  for (int k = 0; k < 500; ++k) {
    std::vector<std::string> lines = run.db->look();
    if (notes) notes->insert(notes->end(), lines.begin(), lines.end());
    if (done()) return true;
    usleep(10000);
  }
  return false;
}

using testing_support::dump;

// Where two dumps part: the first line that differs in each, or nothing.
inline std::string first_difference(const std::string& a, const std::string& b) {
  std::size_t k = 0;
  while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
  if (k == a.size() && k == b.size()) return {};
  std::size_t from = a.rfind('\n', k == 0 ? 0 : k - 1);
  from = from == std::string::npos ? 0 : from + 1;
  auto line = [&](const std::string& s) { return s.substr(from, s.find('\n', from) - from); };
  return "\"" + line(a) + "\" against \"" + line(b) + "\"";
}

}  // namespace server_tests
