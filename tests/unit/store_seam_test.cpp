// The screens that change records, run with a store made for the test:
// they tell the store what happened, with the keys and values it needs,
// and go their way by its answer. A change the store did not make leaves
// the tables as they were and shows no success text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/runner.h"
#include "records/tables.h"
#include "scripted_session.h"
#include "store/store.h"

namespace {

using screens::Screen;
using store::Change;
using store::Told;

// Answers every change with `answer`, making it in the tables only when
// made, and notes what it was told.
class TestStore : public store::Store {
 public:
  explicit TestStore(Change answer) : answer_(answer) {}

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
};

class StoreSeam : public testing_support::ScriptedSession {
 protected:
  void SetUp() override {
    ScriptedSession::SetUp();
    records::Tables& t = records::tables();
    t.stu.push_back({"S1", "a", "m", "19", "cs", "c1", "101"});
    t.stu.push_back({"S2", "b", "f", "20", "ma", "c2", "102"});
    t.cou.push_back({"C1", "math", "bx", "64", "4", "t1", 0});
  }

  Screen run(Screen s, TestStore& st, std::string_view input) {
    type(input);
    return app::run_one_screen(s, st);
  }

  bool shows(std::string_view text) const { return output().find(text) != std::string::npos; }
};

TEST_F(StoreSeam, AChoiceIsToldByKeysAndShowsItsSuccessOnlyWhenMade) {
  for (Change answer : {Change::made, Change::not_made}) {
    records::tables().sel.clear();
    records::tables().cou.unkeyed(0).people = 0;
    TestStore st(answer);
    EXPECT_EQ(run(Screen::choose, st, "S2\nC1\n\n"), Screen::home);
    EXPECT_EQ(st.told, std::vector<std::string>{"chose S2 C1"});
    EXPECT_EQ(shows("录入成功!"), answer == Change::made);
    EXPECT_EQ(records::tables().sel.size(), answer == Change::made ? 1u : 0u);
    EXPECT_EQ(records::tables().cou[0].people, answer == Change::made ? 1 : 0);
  }
}

TEST_F(StoreSeam, AnEditIsToldWithItsOldKeyAndGoesBackToTheMenuWhenNotMade) {
  TestStore refused(Change::not_made);
  EXPECT_EQ(run(Screen::edit_stu, refused, "\nS2\nS9 b f 20 ma c2 102\n"), Screen::stu_operate);
  EXPECT_EQ(refused.told, std::vector<std::string>{"replaced 1 S2 by S9"});
  EXPECT_FALSE(shows("修改成功"));
  EXPECT_EQ(records::tables().stu.find("S2"), 1);
  EXPECT_EQ(records::tables().stu.find("S9"), -1);

  TestStore made(Change::made);
  EXPECT_EQ(run(Screen::edit_stu, made, "\nS2\nS9 b f 20 ma c2 102\n\n"), Screen::stu_operate);
  EXPECT_TRUE(shows("修改成功"));
  EXPECT_EQ(records::tables().stu.find("S9"), 1);
}

TEST_F(StoreSeam, ARemovalIsToldWithItsKeyAndLeavesTheRecordWhenNotMade) {
  TestStore refused(Change::not_made);
  EXPECT_EQ(run(Screen::delete_stu, refused, "\nS1\n"), Screen::stu_operate);
  EXPECT_EQ(refused.told, std::vector<std::string>{"removed 0 S1"});
  EXPECT_FALSE(shows("修改成功"));
  EXPECT_EQ(records::tables().stu.size(), 2);

  TestStore made(Change::made);
  EXPECT_EQ(run(Screen::delete_stu, made, "\nS1\n\n"), Screen::stu_operate);
  EXPECT_TRUE(shows("修改成功"));
  EXPECT_EQ(records::tables().stu.find("S1"), -1);
}

TEST_F(StoreSeam, AnEntryNotMadeEndsTheVisitWithoutItsQuestion) {
  TestStore refused(Change::not_made);
  EXPECT_EQ(run(Screen::input_stu, refused, "S4 d m 20 cs c1 104\n"), Screen::home);
  EXPECT_EQ(refused.told, (std::vector<std::string>{"entered S4", "end of visit"}));
  EXPECT_FALSE(shows("录入成功"));
  EXPECT_EQ(records::tables().stu.size(), 2);

  TestStore made(Change::made);
  EXPECT_EQ(run(Screen::input_stu, made, "S4 d m 20 cs c1 104\nn\n"), Screen::home);
  EXPECT_EQ(made.told, (std::vector<std::string>{"entered S4", "end of visit"}));
  EXPECT_TRUE(shows("录入成功"));
  EXPECT_EQ(records::tables().stu.find("S4"), 2);
}

}  // namespace
