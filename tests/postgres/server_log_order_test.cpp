// The change log read while many runs write at once: a run that looks
// again and again while others commit ends with every committed change,
// none passed over, in the order a fresh start reads them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "server_fixture.h"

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

}  // namespace
}  // namespace server_tests
