// The screens that change records, run with tables and a store made for
// the test: they tell the store what happened, with the keys and values
// it needs, and go their way by its answer. A change the store did not
// make leaves the tables as they were and shows no success text. The
// rule for typed values is the store's, and the two stores of text files
// are two stores, chosen by whoever makes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/runner.h"
#include "records/tables.h"
#include "resume/load.h"
#include "scripted_session.h"
#include "store/kept_files_store.h"
#include "store/plain_files_store.h"
#include "store/store.h"

namespace {

using screens::Screen;
using store::Change;
using store::Told;
using store::TypedValues;

// Answers every change with `answer`, making it in the tables only when
// made, and notes what it was told.
class TestStore : public store::Store {
 public:
  explicit TestStore(Change answer, TypedValues values = TypedValues::fitting)
      : answer_(answer), values_(values) {}

  std::vector<std::string> told;

  class Visit : public store::EntryVisit {
   public:
    explicit Visit(TestStore& s) : s_(s) {}
    Began begin() override { return Began::open; }
    Told add(store::Words words, const store::Apply& apply) override {
      return s_.answer("entered " + std::string(words[0]), apply);
    }
    void reopen() override {}
    console::Flow close() override { return console::Flow::go_on; }
    void abandon() override {}
    console::Flow end_visit() override {
      s_.told.push_back("end of visit");
      return console::Flow::go_on;
    }

   private:
    TestStore& s_;
  };

  TypedValues typed_values() const override { return values_; }
  std::unique_ptr<store::EntryVisit> entry_visit(store::Table) override {
    return std::make_unique<Visit>(*this);
  }
  Told replace(store::Table, int pos, std::string_view old_key, store::Words words,
               const store::Apply& apply) override {
    return answer("replaced " + std::to_string(pos) + " " + std::string(old_key) + " by " +
                      std::string(words[0]),
                  apply);
  }
  Told remove(store::Table, int pos, std::string_view key, const store::Apply& apply) override {
    return answer("removed " + std::to_string(pos) + " " + std::string(key), apply);
  }
  Told choose(std::string_view s, std::string_view c, const store::Apply& apply) override {
    return answer("chose " + std::string(s) + " " + std::string(c), apply);
  }

 private:
  Told answer(std::string what, const store::Apply& apply) {
    told.push_back(std::move(what));
    if (answer_ == Change::made) apply();
    return {answer_, console::Flow::go_on};
  }
  Change answer_;
  TypedValues values_;
};

class StoreSeam : public testing_support::ScriptedSession {
 protected:
  void SetUp() override {
    ScriptedSession::SetUp();
    t.stu.push_back({"S1", "a", "m", "19", "cs", "c1", "101"});
    t.stu.push_back({"S2", "b", "f", "20", "ma", "c2", "102"});
    t.cou.push_back({"C1", "math", "bx", "64", "4", "t1", 0});
  }

  // The screen run on the test's own tables and the store given.
  Screen run(Screen s, store::Store& st, std::string_view input) {
    type(input);
    return app::run_one_screen(s, t, st);
  }

  bool shows(std::string_view text) const { return output().find(text) != std::string::npos; }

  records::Tables t;  // the test's tables, not the session's
};

TEST_F(StoreSeam, AChoiceIsToldByKeysAndShowsItsSuccessOnlyWhenMade) {
  for (Change answer : {Change::made, Change::not_made}) {
    t.sel.clear();
    t.cou.unkeyed(0).people = 0;
    TestStore st(answer);
    EXPECT_EQ(run(Screen::choose, st, "S2\nC1\n\n"), Screen::home);
    EXPECT_EQ(st.told, std::vector<std::string>{"chose S2 C1"});
    EXPECT_EQ(shows("录入成功!"), answer == Change::made);
    EXPECT_EQ(t.sel.size(), answer == Change::made ? 1u : 0u);
    EXPECT_EQ(t.cou[0].people, answer == Change::made ? 1 : 0);
  }
}

TEST_F(StoreSeam, AnEditIsToldWithItsOldKeyAndGoesBackToTheMenuWhenNotMade) {
  TestStore refused(Change::not_made);
  EXPECT_EQ(run(Screen::edit_stu, refused, "\nS2\nS9 b f 20 ma c2 102\n"), Screen::stu_operate);
  EXPECT_EQ(refused.told, std::vector<std::string>{"replaced 1 S2 by S9"});
  EXPECT_FALSE(shows("修改成功"));
  EXPECT_EQ(t.stu.find("S2"), 1);
  EXPECT_EQ(t.stu.find("S9"), -1);

  TestStore made(Change::made);
  EXPECT_EQ(run(Screen::edit_stu, made, "\nS2\nS9 b f 20 ma c2 102\n\n"), Screen::stu_operate);
  EXPECT_TRUE(shows("修改成功"));
  EXPECT_EQ(t.stu.find("S9"), 1);
}

TEST_F(StoreSeam, ARemovalIsToldWithItsKeyAndLeavesTheRecordWhenNotMade) {
  TestStore refused(Change::not_made);
  EXPECT_EQ(run(Screen::delete_stu, refused, "\nS1\n"), Screen::stu_operate);
  EXPECT_EQ(refused.told, std::vector<std::string>{"removed 0 S1"});
  EXPECT_FALSE(shows("修改成功"));
  EXPECT_EQ(t.stu.size(), 2);

  TestStore made(Change::made);
  EXPECT_EQ(run(Screen::delete_stu, made, "\nS1\n\n"), Screen::stu_operate);
  EXPECT_TRUE(shows("修改成功"));
  EXPECT_EQ(t.stu.find("S1"), -1);
}

TEST_F(StoreSeam, AnEntryNotMadeEndsTheVisitWithoutItsQuestion) {
  TestStore refused(Change::not_made);
  EXPECT_EQ(run(Screen::input_stu, refused, "S4 d m 20 cs c1 104\n"), Screen::home);
  EXPECT_EQ(refused.told, (std::vector<std::string>{"entered S4", "end of visit"}));
  EXPECT_FALSE(shows("录入成功"));
  EXPECT_EQ(t.stu.size(), 2);

  TestStore made(Change::made);
  EXPECT_EQ(run(Screen::input_stu, made, "S4 d m 20 cs c1 104\nn\n"), Screen::home);
  EXPECT_EQ(made.told, (std::vector<std::string>{"entered S4", "end of visit"}));
  EXPECT_TRUE(shows("录入成功"));
  EXPECT_EQ(t.stu.find("S4"), 2);
}

// The screens read the tables they are handed and no others: the
// session's own stay empty, and the lists and lookups show the test's.
TEST_F(StoreSeam, TheScreensReadTheTablesTheyAreHanded) {
  TestStore st(Change::made);
  EXPECT_EQ(run(Screen::search_stu_id, st, "S2\n\n"), Screen::stu_operate);
  EXPECT_TRUE(shows("查找成功!"));
  EXPECT_TRUE(shows("\n\tS2\tb\tf\t20\tma\tc2\t102\n"));
  EXPECT_EQ(run(Screen::choose, st, "S1\nC1\n\n"), Screen::home);
  EXPECT_EQ(run(Screen::statistic, st, "\n"), Screen::home);
  EXPECT_TRUE(shows("学生学号：S1"));
  EXPECT_EQ(tables().stu.size(), 0);
  EXPECT_EQ(tables().sel.size(), 0u);
  EXPECT_TRUE(st.told.size() == 1 && st.told[0] == "chose S1 C1");
}

// A control byte typed into a field (a backspace sent as ^H) is kept by a
// store whose files are never loaded again, and refused by one whose next
// start would refuse it, which asks for the field again.
TEST_F(StoreSeam, TheRuleForTypedValuesIsTheStores) {
  const std::string typed = "S4 d\x08x m 20 cs c1 104\n";
  TestStore fitting(Change::made, TypedValues::fitting);
  EXPECT_EQ(run(Screen::input_stu, fitting, typed + "n\n"), Screen::home);
  EXPECT_FALSE(shows("含控制字符"));
  EXPECT_EQ(t.stu[2].stu_name, "d\x08x");

  t.stu.erase(2);
  TestStore words(Change::made, TypedValues::words);
  EXPECT_EQ(run(Screen::input_stu, words, typed + "dx\nn\n"), Screen::home);
  EXPECT_TRUE(shows("\n姓名含控制字符，请重新输入："));
  EXPECT_EQ(t.stu[2].stu_name, "dx");
}

// The plain files and the kept files are two stores: a plain run's choice
// writes nothing, a resumed run's appends its line to select.txt; a
// plain run keeps no select.txt when a key it names changes.
TEST_F(StoreSeam, ThePlainAndTheKeptFilesAreTwoStores) {
  write_file("select.txt", "学号\t课程号\r\n");
  store::PlainFilesStore plain(t);
  EXPECT_EQ(run(Screen::choose, plain, "S2\nC1\n\n"), Screen::home);
  EXPECT_EQ(file("select.txt"), "学号\t课程号\r\n");
  EXPECT_EQ(run(Screen::edit_stu, plain, "\nS2\nS8 b f 20 ma c2 102\n\n"), Screen::stu_operate);
  EXPECT_EQ(file("select.txt"), "学号\t课程号\r\n");
  EXPECT_EQ(file("student.txt"),
            "学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\r\nS1\ta\tm\t19\tcs\tc1\t101\r\n"
            "S8\tb\tf\t20\tma\tc2\t102\r\n");

  store::KeptFilesStore kept(t, resume::FileForms{});
  EXPECT_EQ(run(Screen::choose, kept, "S1\nC1\n\n"), Screen::home);
  // Made as a resumed run makes it, the store takes select.txt as in step
  // with the tables, and appends.
  EXPECT_EQ(file("select.txt"), "学号\t课程号\r\nS1\tC1\r\n");
  EXPECT_EQ(run(Screen::edit_stu, kept, "\nS8\nS7 b f 20 ma c2 102\n\n"), Screen::stu_operate);
  EXPECT_EQ(file("select.txt"), "学号\t课程号\r\nS7\tC1\r\nS1\tC1\r\n");
  EXPECT_TRUE(kept.names_held_by_record().empty());
  EXPECT_FALSE(kept.changes_unsaved());
}

}  // namespace
