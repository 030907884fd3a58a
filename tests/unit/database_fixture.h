// What the tests of the SQLite store share: a database path in a directory
// of the test's own, removed after it, and records to put in it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "records/record_types.h"
#include "store/database.h"

namespace database_tests {

class DatabaseFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "database_test.XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    path_ = dir_ + "/office.db";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::unique_ptr<store::Database> open(store::RequestedLimits limits = {}) {
    store::Database::Opening o = store::Database::open(path_, limits);
    EXPECT_TRUE(o.database) << o.refusal;
    return std::move(o.database);
  }

  // The refusal of opening the path, which must refuse.
  std::string refusal(store::RequestedLimits limits = {}) {
    store::Database::Opening o = store::Database::open(path_, limits);
    EXPECT_FALSE(o.database);
    return o.refusal;
  }

  std::string dir_, path_;
};

inline records::student_info student(const std::string& key, const char* name = "n") {
  return {key, name, "m", "19", "cs", "c1", "101"};
}
inline records::course_info course(const std::string& key, const char* name = "math") {
  return {key, name, "req", "64", "4", "1", 0};
}

}  // namespace database_tests
