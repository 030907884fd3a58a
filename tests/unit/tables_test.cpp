// The record tables and the removal of selections that both removal screens
// use.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "records/table_ops.h"
#include "records/tables.h"
#include "records/text_field.h"

namespace {

using records::sel;
using records::x;

class Tables : public ::testing::Test {
 protected:
  void SetUp() override { records::reset_tables(); }

  // Fills sel with (s, c) pairs and sets every course's people to match.
  void select_pairs(const std::vector<std::pair<int, int>>& pairs) {
    records::j = 4;
    for (auto& c : records::cou) c.people = 0;
    x = -1;
    for (auto [s, c] : pairs) {
      x += 1;
      sel[x] = {s, c};
      records::cou[c].people += 1;
    }
  }
  std::vector<std::pair<int, int>> live() const {
    std::vector<std::pair<int, int>> out;
    for (int a = 0; a <= x; ++a) out.emplace_back(sel[a].s, sel[a].c);
    return out;
  }
};

TEST_F(Tables, ARunStartsEmpty) {
  records::i = 3;
  records::stu[0].stu_ID[0] = 'Z';
  records::reset_tables();
  EXPECT_EQ(records::i, -1);
  EXPECT_EQ(records::j, -1);
  EXPECT_EQ(records::x, -1);
  EXPECT_EQ(records::stu[0].stu_ID[0], '\0');
}

TEST_F(Tables, DeleteSelMovesLaterSelectionsDownAndLowersOneCount) {
  select_pairs({{0, 1}, {1, 2}, {2, 3}});
  records::delete_sel(0);
  EXPECT_EQ(x, 2) << "the caller lowers x";
  x -= 1;
  EXPECT_EQ(live(), (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}}));
  EXPECT_EQ(records::cou[1].people, 0);
  EXPECT_EQ(records::cou[2].people, 1);
  EXPECT_EQ(records::cou[3].people, 1);
  // The former last slot still holds a copy and is no record.
  EXPECT_EQ(sel[2].s, 2);
  EXPECT_EQ(sel[2].c, 3);
}

TEST_F(Tables, DeleteSelOfTheOnlySelectionMovesNothing) {
  select_pairs({{0, 0}});
  records::delete_sel(0);
  x -= 1;
  EXPECT_EQ(x, -1);
  EXPECT_EQ(records::cou[0].people, 0);
}

TEST_F(Tables, PurgeRemovesEverySelectionOfTheRecordInOrder) {
  // The student at 0 holds the selections at 0 and 2 of four.
  select_pairs({{0, 0}, {1, 1}, {0, 2}, {2, 1}});
  records::purge_selections(&records::select::s, 0);
  EXPECT_EQ(live(), (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}}));
  EXPECT_EQ(records::cou[0].people, 0);
  EXPECT_EQ(records::cou[1].people, 2);
  EXPECT_EQ(records::cou[2].people, 0);
}

TEST_F(Tables, PurgeOfTwoSelectionsOfOneCourseLowersItByTwo) {
  select_pairs({{1, 3}, {1, 3}, {0, 3}});
  records::purge_selections(&records::select::s, 1);
  EXPECT_EQ(live(), (std::vector<std::pair<int, int>>{{0, 3}}));
  EXPECT_EQ(records::cou[3].people, 1);
}

TEST_F(Tables, RenumberingFollowsTheRecordsThatMoveDown) {
  select_pairs({{0, 0}, {2, 1}, {3, 2}, {1, 4}});
  records::renumber_after(&records::select::s, 1);
  EXPECT_EQ(live(), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {1, 4}}));
  records::renumber_after(&records::select::c, 0);
  EXPECT_EQ(live(), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {1, 3}}));
}

TEST_F(Tables, RemoveAtClosesTheGapAndKeepsTheOldLastSlot) {
  records::i = 2;
  for (int p = 0; p < 3; ++p) records::store(records::stu[p].stu_ID, std::string(1, char('A' + p)));
  records::remove_at(records::stu, records::i, 0);
  EXPECT_EQ(records::i, 1);
  EXPECT_EQ(records::text_of(records::stu[0].stu_ID), "B");
  EXPECT_EQ(records::text_of(records::stu[1].stu_ID), "C");
  EXPECT_EQ(records::text_of(records::stu[2].stu_ID), "C");
}

TEST_F(Tables, FieldsHoldOneByteLessThanTheirWidth) {
  EXPECT_TRUE(records::fits(records::stu[0].stu_name, "张三"));     // 4 GBK bytes
  EXPECT_FALSE(records::fits(records::stu[0].stu_name, "张三丰"));  // 6
  EXPECT_TRUE(records::fits(records::stu[0].stu_ID, "12345678"));
  EXPECT_FALSE(records::fits(records::stu[0].stu_ID, "123456789"));
}

TEST_F(Tables, FindFirstIsExactAndTakesTheLowestPosition) {
  const char* ids[] = {"ab", "AB", "ab", "abc"};
  auto at = [&](int p) { return std::string_view(ids[p]); };
  EXPECT_EQ(records::find_first(3, at, "ab"), 0);
  EXPECT_EQ(records::find_first(3, at, "AB"), 1);
  EXPECT_EQ(records::find_first(3, at, "a"), -1);
  EXPECT_EQ(records::find_first(3, at, "abcd"), -1);
  EXPECT_EQ(records::find_first(-1, at, "ab"), -1);
}

}  // namespace
