// Sessions of random typing, from sensible answers to garbage, must end,
// and leave the tables and files sound whatever was typed.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "invariants.h"
#include "records/tables.h"
#include "screens/screen.h"
#include "scripted_session.h"

namespace {

// Words that a user might type anywhere: keys that collide, names, answers
// to "go on?", over-long words, typos, empty lines, bytes that are no GBK.
const std::vector<std::string> noise = {
    "1",
    "2",
    "3",
    "4",
    "5",
    "y",
    "n",
    "yes",
    "S1",
    "S2",
    "s1",
    "C1",
    "C2",
    "c1",
    "张三",
    "张三丰",
    "123456789",
    "abc",
    "-1",
    "0",
    "9",
    "",
    "0123456789abcdef",
    "\xff\xfe",
};
const std::vector<std::string> student_keys = {"S1", "S2", "S3", "S4", "s1", "S1x"};
const std::vector<std::string> course_keys = {"C1", "C2", "C3", "c1", "C"};
const std::vector<std::string> names = {"张三", "李四", "王五", "Tom", "张三丰"};

// A session made of the steps a user takes (entry, choosing, lists, edits,
// removals, statistics), each answer now and then swapped for noise.
class SessionMaker {
 public:
  explicit SessionMaker(unsigned seed) : rng_(seed) {}

  std::string make() {
    std::string input;
    for (int steps = between(5, 40); steps > 0; --steps) input += step();
    if (chance(50)) input += "5\n";  // else input simply ends
    return input;
  }

 private:
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return between(1, 100) <= percent; }
  const std::string& any(const std::vector<std::string>& words) {
    return words[static_cast<std::size_t>(between(0, static_cast<int>(words.size()) - 1))];
  }
  // A typed word, usually the intended one.
  std::string word(const std::string& intended) { return chance(8) ? any(noise) : intended; }
  std::string line(std::initializer_list<std::string> words) {
    std::string out;
    for (const std::string& w : words) out += word(w) + " ";
    return out + "\n";
  }
  std::string student() {
    return line({any(student_keys), any(names), "男", "20", "计算机", "一班", "123"});
  }
  std::string course() { return line({any(course_keys), any(names), "必修", "64", "4", "秋"}); }

  std::string step() {
    switch (between(0, 9)) {
      case 0:
      case 1: {  // enter students
        std::string s = line({"1"}) + line({"1"});
        for (int n = between(1, 4); n > 0; --n) s += student() + line({n > 1 ? "y" : "n"});
        return s;
      }
      case 2:
      case 3: {  // enter courses
        std::string s = line({"2"}) + line({"1"});
        for (int n = between(1, 4); n > 0; --n) s += course() + line({n > 1 ? "y" : "n"});
        return s;
      }
      case 4:
      case 5:  // choose
        return line({"3"}) + line({any(student_keys)}) + line({any(course_keys)}) + "\n";
      case 6:  // statistics
        return line({"4"}) + "\n";
      case 7: {  // list, then edit or remove a student
        std::string s = line({"1"}) + line({"3"}) + line({chance(50) ? "1" : "2"});
        return s + line({any(student_keys)}) + student() + line({any(student_keys)}) + "\n" +
            line({"4"});
      }
      case 8: {  // list, then edit or remove a course
        std::string s = line({"2"}) + line({"3"}) + line({chance(50) ? "1" : "2"});
        return s + line({any(course_keys)}) + course() + line({any(course_keys)}) + "\n" +
            line({"4"});
      }
      default:  // lookups
        return line({chance(50) ? "1" : "2"}) + line({"2"}) + line({chance(50) ? "1" : "2"}) +
            line({any(chance(50) ? student_keys : names)}) + "\n" + line({"4"});
    }
  }

  std::mt19937 rng_;
};

class RandomSessions : public testing_support::ScriptedSession {};

TEST_F(RandomSessions, EndAndKeepEveryRuleOfTheTables) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    records::reset_tables();
    std::remove("student.txt");
    std::remove("course.txt");
    std::string input = SessionMaker(seed).make();
    run_from(screens::Screen::home, input);
    std::vector<std::string> broken = testing_support::broken_invariants();
    EXPECT_TRUE(broken.empty()) << "seed " << seed << ": " << broken.front();
    if (!broken.empty()) break;
  }
}

}  // namespace
