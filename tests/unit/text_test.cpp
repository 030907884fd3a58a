// A record's text field: the same bytes whether they lie within it or on
// the heap, through every copy, move and assignment between the two.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "records/text.h"

namespace {

using records::Text;

// Texts on both sides of the fifteen bytes a field holds within itself,
// up to the widest field the command line allows.
std::vector<std::string> samples() {
  std::vector<std::string> out{"", "a", "张三"};
  for (std::size_t n : {14u, 15u, 16u, 17u, 255u}) {
    std::string s;
    for (std::size_t k = 0; k < n; ++k) s += static_cast<char>('A' + k % 26);
    out.push_back(s);
  }
  out.push_back(std::string("a\0b", 3));
  return out;
}

TEST(Text, HoldsItsBytesThroughCopiesAndMoves) {
  for (const std::string& s : samples()) {
    const Text made(s);
    EXPECT_EQ(made.view(), s);
    EXPECT_EQ(made.size(), s.size());
    Text copied(made);
    EXPECT_EQ(copied.view(), s);
    Text moved(std::move(copied));
    EXPECT_EQ(moved.view(), s);
    EXPECT_TRUE(copied.empty());  // NOLINT: a moved-from field is empty, and usable
    copied = "again";
    EXPECT_EQ(copied.view(), "again");
    EXPECT_EQ(made, moved);
  }
}

TEST(Text, EveryAssignmentBetweenTwoSizesGivesTheNewBytes) {
  for (const std::string& before : samples())
    for (const std::string& after : samples()) {
      Text by_copy(before), by_move(before), by_view(before);
      const Text source(after);
      by_copy = source;
      Text temporary(after);
      by_move = std::move(temporary);
      by_view = std::string_view(after);
      EXPECT_EQ(by_copy.view(), after) << before.size() << " to " << after.size();
      EXPECT_EQ(by_move.view(), after) << before.size() << " to " << after.size();
      EXPECT_EQ(by_view.view(), after) << before.size() << " to " << after.size();
    }
}

TEST(Text, TakesAPartOfItselfAndItselfWhole) {
  for (const std::string& s : samples()) {
    Text whole(s);
    const Text& same = whole;
    whole = same;
    EXPECT_EQ(whole.view(), s);
    Text tail(s);
    tail = tail.view().substr(s.size() / 2);
    EXPECT_EQ(tail.view(), s.substr(s.size() / 2));
  }
}

TEST(Text, ComparesByItsBytes) {
  EXPECT_EQ(Text("S01"), Text("S01"));
  EXPECT_NE(Text("S01"), Text("S010"));
  EXPECT_TRUE(Text("S01") == std::string_view("S01"));
  EXPECT_FALSE(Text(std::string(20, 'x')) == std::string(19, 'x'));
}

}  // namespace
