// Where a run stands in a server's change log when numbers commit out of
// their order: rows are applied in the order of their numbers only, a
// number passed over holds the rows after it back, and it closes once the
// changes running when it was passed over have ended.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "store/log_place.h"

namespace {

using store::LogPlace;

// One read of the log: the rows above through() that have committed, in
// the order of their numbers, as a run applies them. The numbers applied.
std::vector<std::int64_t> read(LogPlace& p, const std::vector<std::int64_t>& committed,
                               std::int64_t now_ms) {
  std::vector<std::int64_t> applied;
  for (std::int64_t seq : committed) {
    LogPlace::Row row = p.next(seq, now_ms);
    if (row == LogPlace::Row::passed) break;
    if (row == LogPlace::Row::apply) {
      p.applied(seq);
      applied.push_back(seq);
    }
  }
  if (!committed.empty()) p.saw(committed.back());
  return applied;
}

using Numbers = std::vector<std::int64_t>;

TEST(LogPlace, RowsAreAppliedInTheOrderOfTheirNumbersAndWaitForOneNotYetCommitted) {
  LogPlace p;
  p.start_at(10);
  EXPECT_EQ(read(p, {10, 11}, 0), Numbers{11}) << "a row at the start applied before";
  // 13 and 14 commit before 12: they wait, and 12 is open.
  EXPECT_EQ(read(p, {13, 14}, 1000), Numbers{});
  EXPECT_EQ(p.through(), 11);
  EXPECT_EQ(p.seen(), 14);
  EXPECT_TRUE(p.open());
  EXPECT_FALSE(p.wants_drain(1000 + LogPlace::open_for_ms - 1)) << "not yet long";
  // 12 comes: all three, in order.
  EXPECT_EQ(read(p, {12, 13, 14}, 1010), (Numbers{12, 13, 14}));
  EXPECT_FALSE(p.open());
  EXPECT_FALSE(p.wants_drain(9000));
}

TEST(LogPlace, ANumberOpenForLongClosesOnlyOnceTheChangesRunningThenHaveEnded) {
  LogPlace p;
  p.start_at(20);
  // 21 never commits; 22 and 23 wait behind it.
  EXPECT_EQ(read(p, {22, 23}, 2000), Numbers{});
  EXPECT_TRUE(p.wants_drain(2000 + LogPlace::open_for_ms));
  // A read before the drain does not close it, however long it has been.
  EXPECT_EQ(read(p, {22, 23}, 2000 + 10 * LogPlace::open_for_ms), Numbers{});
  p.drained();
  EXPECT_FALSE(p.wants_drain(9000)) << "a drained number waits for the next read only";
  EXPECT_EQ(read(p, {22, 23}, 2100), (Numbers{22, 23}));
  EXPECT_EQ(p.through(), 23);
  EXPECT_FALSE(p.open());
  // A drained number whose row comes after all is applied, not closed.
  EXPECT_EQ(read(p, {25}, 3000), Numbers{});
  p.drained();
  EXPECT_EQ(read(p, {24, 25}, 3010), (Numbers{24, 25}));
  // A number passed over after a drain is not closed by it.
  EXPECT_EQ(read(p, {27}, 4000), Numbers{});
  p.drained();
  EXPECT_EQ(read(p, {27, 29}, 4010), Numbers{27}) << "26 closed, 28 open";
  EXPECT_EQ(p.through(), 27);
  EXPECT_TRUE(p.open());
}

}  // namespace
