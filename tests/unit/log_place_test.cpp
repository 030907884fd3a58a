// Where a run stands in a server's change log when numbers commit out of
// their order: which numbers stay open, and when they close.
#include <gtest/gtest.h>

#include "store/log_place.h"

namespace {

using store::LogPlace;

TEST(LogPlace, ANumberPassedOverStaysOpenUntilItsRowComesOrTheRunningChangesHaveEnded) {
  LogPlace p;
  p.start_at(10);
  // 12 commits before 11.
  p.apply(12);
  p.settle(1000);
  EXPECT_EQ(p.through(), 10);
  EXPECT_TRUE(p.applied(12));
  EXPECT_FALSE(p.applied(11));
  EXPECT_FALSE(p.wants_drain(1000 + LogPlace::open_for_ms - 1)) << "not yet long";
  // 13 comes, then 11: everything is in, through 13.
  p.apply(13);
  p.settle(1010);
  EXPECT_EQ(p.through(), 10);
  p.apply(11);
  p.settle(1020);
  EXPECT_EQ(p.through(), 13);
  EXPECT_FALSE(p.wants_drain(5000));
  // 16 before 14 and 15; 15 comes late, 14 never: once open long, the run
  // waits for the running changes, and the next read closes 14.
  p.apply(16);
  p.settle(2000);
  EXPECT_EQ(p.through(), 13);
  EXPECT_TRUE(p.wants_drain(2000 + LogPlace::open_for_ms));
  p.drained();
  EXPECT_FALSE(p.wants_drain(9000)) << "a drained number waits for the next read only";
  p.apply(15);
  p.settle(2100);
  EXPECT_EQ(p.through(), 16);
  EXPECT_TRUE(p.applied(14));
  // A number passed over after a drain is not closed by it.
  p.apply(18);
  p.settle(3000);
  p.drained();
  p.apply(20);
  p.settle(3010);
  EXPECT_EQ(p.through(), 18) << "17 closed, 19 open";
  EXPECT_FALSE(p.applied(19));
}

}  // namespace
