// The record tables: the index from key to position kept through every
// change, the removal of a record with its selections in one pass, and the
// widths of the columns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "records/columns.h"
#include "records/tables.h"

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// The seed of a random test: TEST_SEED when it is set, else a fixed one.
unsigned test_seed() {
  const char* given = std::getenv("TEST_SEED");
  unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : 17;
  std::printf("seed %u (TEST_SEED)\n", seed);
  return seed;
}

records::student_info student(const std::string& key) {
  records::student_info s{};
  s.stu_ID = key;
  s.stu_name = "名";
  return s;
}

records::course_info course(const std::string& key) {
  records::course_info c{};
  c.course_ID = key;
  return c;
}

class Tables : public ::testing::Test {
 protected:
  records::Tables& t() { return tables_; }
  // Fresh tables in place of the test's, as a new run makes them.
  void reset(records::Limits limits = {}) {
    tables_ = records::Tables{};
    tables_.limits = limits;
  }

  // n students and n courses keyed "0".."n-1", and these selections.
  void fill(int n, const Pairs& pairs) {
    for (int k = 0; k < n; ++k) {
      t().stu.push_back(student(std::to_string(k)));
      t().cou.push_back(course(std::to_string(k)));
    }
    for (auto [s, c] : pairs) records::add_selection(t(), s, c);
  }
  Pairs live() {
    Pairs out;
    for (const records::select& a : t().sel)
      out.emplace_back(t().stu.position_of(a.s), t().cou.position_of(a.c));
    return out;
  }
  std::vector<int> people() {
    std::vector<int> out;
    for (int c = 0; c < t().cou.size(); ++c) out.push_back(t().cou[c].people);
    return out;
  }

 private:
  records::Tables tables_;
};

TEST_F(Tables, ARunStartsEmptyUnderItsLimits) {
  fill(3, {{0, 1}});
  reset({50, 16});
  EXPECT_EQ(t().i(), -1);
  EXPECT_EQ(t().j(), -1);
  EXPECT_EQ(t().x(), -1);
  EXPECT_EQ(t().stu.find("0"), -1);
  EXPECT_EQ(t().limits.capacity, 50);
  EXPECT_EQ(t().limits.width, 16);
}

// The removals keep the order of the other selections, renumber those
// that name later records, and lower the people of the courses of those
// that go.
TEST_F(Tables, RemovingARecordTakesItsSelectionsAndRenumbersTheRest) {
  struct Case {
    const char* name;
    bool student;  // else a course
    int position;
    Pairs before, after;
    std::vector<int> people;  // of the courses left
  };
  const Case cases[] = {
      {"a student's two selections",
       true,
       0,
       {{0, 0}, {1, 1}, {0, 2}, {2, 1}},
       {{0, 1}, {1, 1}},
       {0, 2, 0, 0, 0}},
      {"two selections of one pair", true, 1, {{1, 3}, {1, 3}, {0, 3}}, {{0, 3}}, {0, 0, 0, 1, 0}},
      {"later students move down",
       true,
       1,
       {{0, 0}, {2, 1}, {3, 2}, {1, 4}},
       {{0, 0}, {1, 1}, {2, 2}},
       {1, 1, 1, 0, 0}},
      {"a course and the later ones",
       false,
       0,
       {{0, 0}, {2, 1}, {3, 2}, {1, 4}, {0, 0}},
       {{2, 0}, {3, 1}, {1, 3}},
       {1, 1, 0, 1}},
      {"the last course, the earlier ones chosen",
       false,
       3,
       {{0, 3}, {1, 0}, {2, 3}},
       {{1, 0}},
       {1, 0, 0, 0}},
      {"a record nobody chose", true, 4, {{0, 0}, {3, 3}}, {{0, 0}, {3, 3}}, {1, 0, 0, 1, 0}},
      {"every selection", false, 2, {{0, 2}, {1, 2}}, {}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    fill(5, c.before);
    if (c.student)
      records::remove_student(t(), c.position);
    else
      records::remove_course(t(), c.position);
    EXPECT_EQ(live(), c.after);
    EXPECT_EQ(people(), c.people);
    EXPECT_EQ((c.student ? t().stu.size() : t().cou.size()), 4);
    // The records after it are found at their new places.
    for (int k = c.position + 1; k < 5; ++k)
      EXPECT_EQ((c.student ? t().stu.find(std::to_string(k)) : t().cou.find(std::to_string(k))),
                k - 1);
    EXPECT_EQ((c.student ? t().stu.find(std::to_string(c.position))
                         : t().cou.find(std::to_string(c.position))),
              -1);
  }
}

// The one pass gives what removing one selection at a time, scanning from
// the start after each, and then renumbering gave.
TEST_F(Tables, TheOnePassRemovalMatchesRemovingOneSelectionAtATime) {
  std::mt19937 rng(test_seed());
  for (int round = 0; round < 300; ++round) {
    reset();
    const int n = 1 + static_cast<int>(rng() % 6);
    Pairs pairs;
    for (int a = static_cast<int>(rng() % 12); a > 0; --a)
      pairs.emplace_back(static_cast<int>(rng() % n), static_cast<int>(rng() % n));
    fill(n, pairs);
    const bool by_student = rng() % 2 == 0;
    const int p = static_cast<int>(rng() % n);

    Pairs expected = pairs;
    for (std::size_t a = 0; a < expected.size();) {
      int side = by_student ? expected[a].first : expected[a].second;
      if (side == p) {
        expected.erase(expected.begin() + static_cast<long>(a));
        a = 0;
      } else {
        a += 1;
      }
    }
    for (auto& [s, c] : expected) (by_student ? s : c) -= ((by_student ? s : c) > p ? 1 : 0);

    if (by_student)
      records::remove_student(t(), p);
    else
      records::remove_course(t(), p);
    ASSERT_EQ(live(), expected) << "round " << round;
  }
}

// The index against a plain map of keys, through insertions, replacements
// and removals of keys that share their hash slots.
TEST_F(Tables, TheIndexFindsEveryKeyThroughEveryChange) {
  std::mt19937 rng(test_seed());
  std::vector<std::string> model;  // the keys in table order
  auto check = [&](int step) {
    ASSERT_EQ(t().stu.size(), static_cast<int>(model.size())) << step;
    ASSERT_EQ(t().stu.indexed(), model.size()) << step;
    for (std::size_t p = 0; p < model.size(); ++p)
      ASSERT_EQ(t().stu.find(model[p]), static_cast<int>(p)) << step << " " << model[p];
    ASSERT_EQ(t().stu.find("absent"), -1) << step;
  };
  auto key_not_in_model = [&] {
    for (;;) {
      std::string key = "K" + std::to_string(rng() % 400);
      if (std::find(model.begin(), model.end(), key) == model.end()) return key;
    }
  };
  for (int step = 0; step < 2000; ++step) {
    unsigned what = rng() % 4;
    if (model.size() < 300 && (what <= 1 || model.empty())) {
      std::string key = key_not_in_model();
      t().stu.push_back(student(key));
      model.push_back(key);
    } else if (what == 2) {
      int p = static_cast<int>(rng() % model.size());
      std::string key = key_not_in_model();
      t().stu.replace(p, student(key));
      model[static_cast<std::size_t>(p)] = key;
    } else {
      int p = static_cast<int>(rng() % model.size());
      t().stu.erase(p);
      model.erase(model.begin() + p);
    }
    if (step % 50 == 0 || model.size() < 20) check(step);
  }
  check(-1);
}

// Every change in turn, many times over, against a model that keeps the
// keys in entry order and each selection by its two keys: after each step
// the positions are the entry order with the removed ones closed up, each
// key is found at its position, each record's slot maps back to it (a slot
// a removal freed takes a later entry), every selection names the records
// it was made for, and every course counts its selections.
TEST_F(Tables, EveryChangeKeepsEntryOrderSlotsAndSelectionsAgainstAModel) {
  std::mt19937 rng(test_seed());
  std::vector<std::string> stu, cou;
  std::vector<std::pair<std::string, std::string>> sel;
  int next_key = 0;
  auto erase_key = [](std::vector<std::string>& v, int p) { v.erase(v.begin() + p); };
  auto check = [&](int step) {
    ASSERT_EQ(t().stu.size(), static_cast<int>(stu.size())) << step;
    ASSERT_EQ(t().cou.size(), static_cast<int>(cou.size())) << step;
    for (int p = 0; p < t().stu.size(); ++p) {
      ASSERT_EQ(t().stu.key_at(p), stu[static_cast<std::size_t>(p)]) << step;
      ASSERT_EQ(std::string_view(t().stu[p].stu_ID), stu[static_cast<std::size_t>(p)]) << step;
      ASSERT_EQ(t().stu.find(stu[static_cast<std::size_t>(p)]), p) << step;
      ASSERT_EQ(t().stu.position_of(t().stu.slot_at(p)), p) << step;
    }
    std::map<std::string, int> people;
    for (int p = 0; p < t().cou.size(); ++p) {
      ASSERT_EQ(t().cou.key_at(p), cou[static_cast<std::size_t>(p)]) << step;
      ASSERT_EQ(t().cou.find(cou[static_cast<std::size_t>(p)]), p) << step;
      ASSERT_EQ(t().cou.position_of(t().cou.slot_at(p)), p) << step;
    }
    ASSERT_EQ(t().sel.size(), sel.size()) << step;
    for (std::size_t a = 0; a < sel.size(); ++a) {
      const records::select& chosen = t().sel[a];
      ASSERT_TRUE(t().stu.holds(chosen.s) && t().cou.holds(chosen.c)) << step;
      ASSERT_EQ(t().stu.key_at(chosen.s), sel[a].first) << step;
      ASSERT_EQ(std::string_view(t().stu[chosen.s].stu_ID), sel[a].first) << step;
      ASSERT_EQ(t().cou.key_at(chosen.c), sel[a].second) << step;
      people[sel[a].second] += 1;
    }
    for (int p = 0; p < t().cou.size(); ++p)
      ASSERT_EQ(t().cou[p].people, people[cou[static_cast<std::size_t>(p)]]) << step;
  };
  for (int step = 0; step < 3000; ++step) {
    const unsigned what = rng() % 8;
    const bool full = stu.size() >= 60;
    if (what == 0 || stu.empty() || (what == 1 && !full)) {
      stu.push_back("S" + std::to_string(next_key++));
      t().stu.push_back(student(stu.back()));
    } else if (what == 2 || cou.empty()) {
      cou.push_back("C" + std::to_string(next_key++));
      t().cou.push_back(course(cou.back()));
    } else if (what <= 4) {
      const int s = static_cast<int>(rng() % stu.size()), c = static_cast<int>(rng() % cou.size());
      records::add_selection(t(), s, c);
      sel.emplace_back(stu[static_cast<std::size_t>(s)], cou[static_cast<std::size_t>(c)]);
    } else if (what == 5) {
      const int p = static_cast<int>(rng() % stu.size());
      const std::string old = stu[static_cast<std::size_t>(p)];
      stu[static_cast<std::size_t>(p)] = "S" + std::to_string(next_key++);
      t().stu.replace(p, student(stu[static_cast<std::size_t>(p)]));
      for (auto& chosen : sel)
        if (chosen.first == old) chosen.first = stu[static_cast<std::size_t>(p)];
    } else if (what == 6) {
      const int p = static_cast<int>(rng() % stu.size());
      std::erase_if(sel, [&](const auto& chosen) {
        return chosen.first == stu[static_cast<std::size_t>(p)];
      });
      records::remove_student(t(), p);
      erase_key(stu, p);
    } else {
      const int p = static_cast<int>(rng() % cou.size());
      std::erase_if(sel, [&](const auto& chosen) {
        return chosen.second == cou[static_cast<std::size_t>(p)];
      });
      records::remove_course(t(), p);
      erase_key(cou, p);
    }
    check(step);
    if (HasFatalFailure()) return;
  }
}

// A table at its capacity stays in the room it has: the slot a removal
// frees takes the next entry, so a removal and an entry never move the
// records to a larger room.
TEST_F(Tables, AnEntryAfterARemovalTakesTheFreedSlot) {
  t().stu.reserve(4);
  for (const char* key : {"a", "b", "c", "d"}) t().stu.push_back(student(key));
  const void* room = t().stu.room();
  const std::size_t bytes = t().stu.room_bytes();
  for (int round = 0; round < 8; ++round) {
    t().stu.erase(round % 3);
    t().stu.push_back(student("n" + std::to_string(round)));
  }
  EXPECT_EQ(t().stu.room(), room);
  EXPECT_EQ(t().stu.room_bytes(), bytes);
  EXPECT_EQ(t().stu.key_at(3), "n7");
}

TEST_F(Tables, AKeyIsFoundOnlyWholeAndInItsCase) {
  for (const char* key : {"ab", "AB", "abc", "张三"}) t().stu.push_back(student(key));
  const std::pair<std::string, int> cases[] = {
      {"ab", 0}, {"AB", 1}, {"abc", 2}, {"张三", 3}, {"a", -1}, {"abcd", -1}, {"Ab", -1}, {"", -1},
  };
  for (const auto& [key, position] : cases) EXPECT_EQ(t().stu.find(key), position) << key;
  EXPECT_FALSE(t().stu.push_back_if_new(student("AB")));
  EXPECT_TRUE(t().stu.push_back_if_new(student("aB")));
  EXPECT_EQ(t().stu.find("aB"), 4);
}

// Two keys whose hashes agree are still told apart by their bytes: a search
// given the hash of a key that is held, for a key that differs from it in
// any one byte or in its length, finds nothing.
TEST_F(Tables, AKeyUnderTheHashOfAnotherIsNotTakenForIt) {
  const std::string held = "S0012345";
  t().stu.push_back(student(held));
  const records::KeyIndex::Hash h = records::KeyIndex::hash_of(held);
  ASSERT_EQ(t().stu.find(held, h), 0);
  for (std::size_t at = 0; at < held.size(); ++at) {
    std::string other = held;
    other[at] = static_cast<char>(other[at] + 1);
    EXPECT_EQ(t().stu.find(other, h), -1) << other;
  }
  for (const std::string& other : {held.substr(0, 7), held + "0", std::string()})
    EXPECT_EQ(t().stu.find(other, h), -1) << other;
}

TEST_F(Tables, AColumnHoldsItsOwnWidthOrTheWidthGiven) {
  const records::Limits fixed{10, 16};
  for (const auto& c : records::student_columns) {
    EXPECT_EQ(records::width_of(c, {}), c.member == &records::student_info::stu_name ? 4u : 8u)
        << c.title;
    EXPECT_EQ(records::width_of(c, fixed), 16u) << c.title;
  }
  for (const auto& c : records::course_columns) EXPECT_EQ(records::width_of(c, {}), 8u) << c.title;
}

}  // namespace
