// Sessions of random typing, from sensible answers to garbage, must end,
// and leave the tables and files sound whatever was typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "app/runner.h"
#include "files.h"
#include "filled_tables.h"
#include "invariants.h"
#include "records/tables.h"
#include "resume/load.h"
#include "resume/select_file.h"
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
// The noise of long sessions: without the exit of the main menu, which
// would end most of them early, and without the bytes that are no GBK,
// which the entry screens take but a resumed run would refuse to load.
const std::vector<std::string> long_session_noise = [] {
  std::vector<std::string> words;
  for (const std::string& w : noise)
    if (w != "\xff\xfe" && w != "5") words.push_back(w);
  return words;
}();

// What the sessions of one size type: their keys and names, how many steps
// they take and how many records one entry takes at most.
struct Scale {
  const std::vector<std::string>* noise;
  int noise_percent;  // of the words typed
  std::size_t width;  // of every field, or 0 for the default widths
  std::vector<std::string> student_keys;
  std::vector<std::string> course_keys;
  std::vector<std::string> names;
  int most_steps;
  int most_per_entry;
};

const Scale default_scale = {
    &noise,
    8,
    0,
    {"S1", "S2", "S3", "S4", "s1", "S1x"},
    {"C1", "C2", "C3", "c1", "C"},
    {"张三", "李四", "王五", "Tom", "张三丰"},
    40,
    4,
};

// Keys from prefix1 to prefixN, and a few that differ from them in case
// or length only.
std::vector<std::string> many_keys(const std::string& prefix, int n) {
  std::vector<std::string> keys;
  for (int k = 1; k <= n; ++k) keys.push_back(prefix + std::to_string(k));
  for (const char* near : {"1x", "01", "10000000000000000"}) keys.push_back(prefix + near);
  return keys;
}

// Tables of up to 50 records of 16-byte values: more records than the
// default capacity, names of up to eight Chinese characters, and values
// one byte too wide.
const Scale large_scale = {
    &long_session_noise,
    4,
    16,
    many_keys("S", 60),
    many_keys("C", 60),
    {"张三", "欧阳司马诸葛长孙", "Tom", "0123456789abcdef", "张三丰", "李四", "王五", "司马相如",
     "欧阳司马诸葛长孙x", "0123456789abcdefg"},
    120,
    15,
};

// A session made of the steps a user takes (entry, choosing, lists, edits,
// removals, statistics), each answer now and then swapped for noise.
class SessionMaker {
 public:
  SessionMaker(unsigned seed, const Scale& scale = default_scale) : rng_(seed), scale_(scale) {}

  std::string make() {
    std::string input;
    for (int steps = between(5, scale_.most_steps); steps > 0; --steps) input += step();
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
  std::string word(const std::string& intended) {
    return chance(scale_.noise_percent) ? any(*scale_.noise) : intended;
  }
  std::string line(std::initializer_list<std::string> words) {
    std::string out;
    for (const std::string& w : words) out += word(w) + " ";
    return out + "\n";
  }
  // A record's line as line() types it; where the scale knows one width
  // for every field, each word too wide for it is followed by the line
  // that answers the screen's request for it again.
  std::string record_line(std::initializer_list<std::string> words) {
    std::string out, again;
    for (const std::string& w : words) {
      std::string typed = word(w);
      out += typed + " ";
      if (scale_.width > 0 && typed.size() > scale_.width) again += "补\n";
    }
    return out + "\n" + again;
  }
  const std::vector<std::string>& student_keys() const { return scale_.student_keys; }
  const std::vector<std::string>& course_keys() const { return scale_.course_keys; }
  const std::vector<std::string>& names() const { return scale_.names; }
  // A key, most often one typed in an entry before.
  const std::string& key(const std::vector<std::string>& keys,
                         const std::vector<std::string>& typed) {
    return !typed.empty() && chance(70) ? any(typed) : any(keys);
  }
  const std::string& student_key() { return key(student_keys(), typed_students_); }
  const std::string& course_key() { return key(course_keys(), typed_courses_); }
  // A key for a new record, most often one not typed before.
  const std::string& new_key(const std::vector<std::string>& keys,
                             const std::vector<std::string>& typed) {
    for (int tries = chance(90) ? 20 : 0; tries > 0; --tries) {
      const std::string& k = any(keys);
      if (std::find(typed.begin(), typed.end(), k) == typed.end()) return k;
    }
    return any(keys);
  }
  std::string student() {
    typed_students_.push_back(new_key(student_keys(), typed_students_));
    return record_line(
        {typed_students_.back(), any(names()), "男", "20", "计算机", "一班", "13800138000"});
  }
  std::string course() {
    typed_courses_.push_back(new_key(course_keys(), typed_courses_));
    return record_line({typed_courses_.back(), any(names()), "必修", "64", "4", "秋"});
  }

  std::string step() {
    switch (between(0, 9)) {
      case 0:
      case 1: {  // enter students
        std::string s = line({"1"}) + line({"1"});
        for (int n = between(1, scale_.most_per_entry); n > 0; --n)
          s += student() + line({n > 1 ? "y" : "n"});
        return s;
      }
      case 2:
      case 3: {  // enter courses
        std::string s = line({"2"}) + line({"1"});
        for (int n = between(1, scale_.most_per_entry); n > 0; --n)
          s += course() + line({n > 1 ? "y" : "n"});
        return s;
      }
      case 4:
      case 5: {  // choose, once or more
        std::string s;
        for (int n = between(1, scale_.most_per_entry); n > 0; --n)
          s += line({"3"}) + line({student_key()}) + line({course_key()}) + "\n";
        return s;
      }
      case 6:  // statistics
        return line({"4"}) + "\n";
      case 7: {  // list, then edit or remove a student
        std::string s = line({"1"}) + line({"3"}) + line({chance(50) ? "1" : "2"});
        return s + line({student_key()}) + student() + line({student_key()}) + "\n" + line({"4"});
      }
      case 8: {  // list, then edit or remove a course
        std::string s = line({"2"}) + line({"3"}) + line({chance(50) ? "1" : "2"});
        return s + line({course_key()}) + course() + line({course_key()}) + "\n" + line({"4"});
      }
      default:  // lookups
        return line({chance(50) ? "1" : "2"}) + line({"2"}) + line({chance(50) ? "1" : "2"}) +
            line({any(chance(50) ? student_keys() : names())}) + "\n" + line({"4"});
    }
  }

  std::mt19937 rng_;
  const Scale& scale_;
  std::vector<std::string> typed_students_, typed_courses_;  // keys typed in entries
};

class RandomSessions : public testing_support::ScriptedSession {};

TEST_F(RandomSessions, EndAndKeepEveryRuleOfTheTables) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    testing_support::reset_tables();
    std::remove("student.txt");
    std::remove("course.txt");
    std::string input = SessionMaker(seed).make();
    run_from(screens::Screen::home, input);
    std::vector<std::string> broken = testing_support::broken_invariants();
    EXPECT_TRUE(broken.empty()) << "seed " << seed << ": " << broken.front();
    if (!broken.empty()) break;
  }
}

// The rules broken after the screens of a session so far: the first
// screen after which any rule broke, and those rules.
struct AfterEveryScreen {
  static inline int screens = 0;
  static inline int broken_after = -1;
  static inline std::vector<std::string> broken;

  static void reset() {
    screens = 0;
    broken_after = -1;
    broken.clear();
  }
  static void check(screens::Screen) {
    ++screens;
    if (broken_after >= 0) return;
    broken = testing_support::broken_invariants();
    if (!broken.empty()) broken_after = screens;
  }
};

// The seed of the first session: TEST_SEED when it is set, else 1.
unsigned first_seed() {
  const char* given = std::getenv("TEST_SEED");
  unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : 1;
  std::printf("first seed %u (TEST_SEED)\n", seed);
  return seed;
}

// Whether the tables hold what loading the files the session left (and
// select.txt as the tables would write it) under the same limits gives.
std::string round_trip_fault() {
  using namespace testing_support;
  const auto students = live_students();
  const auto courses = live_courses();
  const Pairs selections = live_selections();
  const auto counts = course_counts();
  auto file_if_any = [](const char* name) -> resume::FileBytes {
    if (!std::filesystem::exists(name)) return std::nullopt;
    return read_bytes(name);
  };
  resume::SavedFiles files{file_if_any("student.txt"), file_if_any("course.txt"),
                           resume::select_file_content(testing_support::tables())};
  testing_support::reset_tables();
  resume::LoadOutcome loaded = resume::load_tables(files, {50, 16});
  if (const auto* refused = std::get_if<resume::Refused>(&loaded))
    return "refused: " + readable(resume::refusal_text(*refused));
  testing_support::tables() = std::move(std::get<resume::Loaded>(loaded).tables);
  if (live_students() != students) return "the students differ";
  if (live_courses() != courses) return "the courses differ";
  if (live_selections() != selections) return "the selections differ";
  if (course_counts() != counts) return "the counts differ";
  return broken_invariants().empty() ? "" : "the loaded tables break a rule";
}

// At 50 records of 16 bytes: entries and choices past ten, edits,
// removals and statistics keep every rule after every screen, and what a
// session leaves loads back into the same tables.
TEST_F(RandomSessions, PastTheDefaultLimitsKeepEveryRuleAfterEveryScreenAndLoadBack) {
  const records::Limits limits{50, 16};
  const unsigned first = first_seed();
  int most_students = 0, most_selections = 0;
  for (unsigned seed = first; seed < first + 150; ++seed) {
    testing_support::reset_tables(limits);
    std::remove("student.txt");
    std::remove("course.txt");
    std::string input = SessionMaker(seed, large_scale).make();
    AfterEveryScreen::reset();
    type(input);
    app::run_screens(screens::Screen::home, tables(), files(), AfterEveryScreen::check);
    ASSERT_EQ(AfterEveryScreen::broken_after, -1)
        << "seed " << seed << ", after screen " << AfterEveryScreen::broken_after << ": "
        << AfterEveryScreen::broken.front();
    most_students = std::max(most_students, testing_support::tables().i() + 1);
    most_selections = std::max(most_selections, testing_support::tables().x() + 1);
    ASSERT_EQ(round_trip_fault(), "") << "seed " << seed;
  }
  std::printf("most students %d, most selections %d\n", most_students, most_selections);
  // The sessions reached well past the default capacity.
  EXPECT_GT(most_students, 20);
  EXPECT_GT(most_selections, 20);
}

}  // namespace
