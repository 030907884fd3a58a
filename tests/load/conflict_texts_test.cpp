// What a screen shows when another run's change, committed while the
// screen stood, refuses the change typed into it: the real program on a
// shared SQLite file, and another run's change made meanwhile through the
// store on its own connection. Each case names the screen's way there,
// the other run's change, the line that completes the change, and what
// the screen then shows, byte for byte, up to where it waits again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "clerk.h"
#include "records/tables.h"
#include "store/database.h"

namespace {

namespace fs = std::filesystem;
using load_tests::Program;
using records::course_info;
using records::student_info;
using store::ChangeOutcome;

student_info student(const char* key) { return {key, "n", "m", "19", "cs", "c1", "101"}; }
course_info course(const char* key) { return {key, "k", "req", "64", "4", "1", 0}; }

// The other run: its own connection and tables.
struct OtherRun {
  std::unique_ptr<store::Database> db;
  records::Tables tables;
};

struct Step {
  std::string line, tail;  // typed, then waited for
};

struct Case {
  const char* name;
  int capacity;
  std::function<void(OtherRun&)> before;  // the records when the screen begins
  std::vector<Step> to_screen;            // from the main menu to the moment of the conflict
  std::function<void(OtherRun&)> other;   // the other run's change, committed meanwhile
  std::string line;                       // completes the change
  std::string shown;                      // what the screen then shows, up to its wait
  std::vector<Step> after;                // the way on from there
};

void enter_students(OtherRun& o, std::initializer_list<const char*> keys) {
  for (const char* k : keys) ASSERT_EQ(o.db->add(student(k)), ChangeOutcome::committed);
}

const std::string home = expected::answer_prompt;
const std::string pause = expected::pause_prompt;
const std::string menu_tail = expected::answer_prompt;

std::vector<Case> cases() {
  using namespace expected;
  return {
      {"an entry of a key another run entered meanwhile",
       10,
       [](OtherRun&) {},
       {{"1", menu_tail}, {"1", student_titles_line}},
       [](OtherRun& o) { enter_students(o, {"S1"}); },
       "S1 n m 19 cs c1 101",
       student_duplicate_line,
       {{"S2 n m 19 cs c1 101", entry_question}}},
      {"an entry into a table another run filled meanwhile",
       2,
       [](OtherRun& o) { enter_students(o, {"S1"}); },
       {{"1", menu_tail}, {"1", student_titles_line}},
       [](OtherRun& o) { enter_students(o, {"S2"}); },
       "S3 n m 19 cs c1 101",
       "学生记录已满（最多2条），无法继续录入！\n" + pause,
       {{"", home}}},
      {"a choice of a student another run removed meanwhile",
       10,
       [](OtherRun& o) {
         enter_students(o, {"S1"});
         ASSERT_EQ(o.db->add(course("C1")), ChangeOutcome::committed);
       },
       {{"3", student_prompt}, {"S1", course_prompt}},
       [](OtherRun& o) { ASSERT_EQ(o.db->remove_student("S1"), ChangeOutcome::committed); },
       "C1",
       no_student + pause,
       {{"", home}}},
      {"a choice of a course another run removed meanwhile",
       10,
       [](OtherRun& o) {
         enter_students(o, {"S1"});
         ASSERT_EQ(o.db->add(course("C1")), ChangeOutcome::committed);
       },
       {{"3", student_prompt}, {"S1", course_prompt}},
       [](OtherRun& o) { ASSERT_EQ(o.db->remove_course("C1"), ChangeOutcome::committed); },
       "C1",
       no_course + pause,
       {{"", home}}},
      {"a key edit to a key another run entered meanwhile",
       10,
       [](OtherRun& o) { enter_students(o, {"S1"}); },
       {{"1", menu_tail}, {"3", list_menu}, {"1", student_key_prompt}, {"S1", before_change}},
       [](OtherRun& o) { enter_students(o, {"S9"}); },
       "S9 z m 19 cs c1 101",
       student_key_in_use,
       {{"S8", pause}}},
      {"an edit of a student another run removed meanwhile",
       10,
       [](OtherRun& o) {
         enter_students(o, {"S1", "S2"});
       },
       {{"1", menu_tail}, {"3", list_menu}, {"1", student_key_prompt}, {"S1", before_change}},
       [](OtherRun& o) { ASSERT_EQ(o.db->remove_student("S1"), ChangeOutcome::committed); },
       "S1 z m 19 cs c1 101",
       "\n该学生已被其他用户删除，本次修改未保存。\n" + pause,
       {{"", student_menu}}},
      {"a removal of a student another run removed meanwhile",
       10,
       [](OtherRun& o) {
         enter_students(o, {"S1", "S2"});
       },
       {{"1", menu_tail}, {"3", list_menu}, {"2", student_key_prompt}},
       [](OtherRun& o) { ASSERT_EQ(o.db->remove_student("S1"), ChangeOutcome::committed); },
       "S1",
       cls + "\n该学生已被其他用户删除，本次修改未保存。\n" + pause,
       {{"", student_menu}}},
      {"an edit of a course another run removed meanwhile",
       10,
       [](OtherRun& o) { ASSERT_EQ(o.db->add(course("C1")), ChangeOutcome::committed); },
       {{"2", menu_tail}, {"3", list_menu}, {"1", course_key_prompt}, {"C1", before_change}},
       [](OtherRun& o) { ASSERT_EQ(o.db->remove_course("C1"), ChangeOutcome::committed); },
       "C1 k req 64 4 1",
       "\n该课程已被其他用户删除，本次修改未保存。\n" + pause,
       {{"", course_menu}}},
  };
}

TEST(ConflictTexts, EachScreenTellsWhatAnotherRunDidMeanwhileWithItsOwnText) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    std::string pattern = (fs::temp_directory_path() / "conflict_texts.XXXXXX").string();
    const std::string dir = mkdtemp(pattern.data());
    const std::string path = dir + "/office.db";
    OtherRun other;
    store::Database::Opening o = store::Database::open(path, {c.capacity, std::nullopt});
    ASSERT_TRUE(o.database) << o.refusal;
    other.db = std::move(o.database);
    ASSERT_FALSE(other.db->load(other.tables));
    c.before(other);

    Program run;
    ASSERT_TRUE(run.start({"--database", path}));
    ASSERT_EQ(run.wait({home}, 10000), 0);
    for (const Step& s : c.to_screen) {
      run.send(s.line);
      ASSERT_EQ(run.wait({s.tail}, 10000), 0) << "on the way, after " << s.line;
    }
    c.other(other);
    run.send(c.line);
    ASSERT_EQ(run.wait({c.shown}, 10000), 0) << "shown: " << run.seen();
    EXPECT_EQ(run.seen(), c.shown);
    for (const Step& s : c.after) {
      run.send(s.line);
      EXPECT_EQ(run.wait({s.tail}, 10000), 0) << "after " << s.line << ": " << run.seen();
    }
    run.stop();
    other.db.reset();
    fs::remove_all(dir);
  }
}

}  // namespace
