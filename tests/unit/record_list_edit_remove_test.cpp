// What the student and the course tables share in their list, edit and
// removal screens, run once for each table.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "expected_texts.h"
#include "filled_tables.h"
#include "records/tables.h"
#include "screens/screen.h"
#include "table_descriptions.h"
#include "table_session.h"

namespace {

using expected::Record;
using screens::Screen;
using testing_support::readable;
using namespace expected;

// "修改成功！" on a cleared window, its pause, and the clear after it.
std::string done_after_clear() { return cls + done_line + paused + cls; }

// === The list ===============================================================================

using RecordList = testing_support::TableSession;
// gtest takes the suite's name from the alias as it is written, so RecordList, RecordEditOrRemoval
// and RecordRemoval are separate suites without a new class each. A suite needs its own
// instantiation under the same alias, or its tests run for neither table. Within a test, t() is
// the description of the table under test.
INSTANTIATE_TEST_SUITE_P(BothTables, RecordList, both_tables(), table_name);

TEST_P(RecordList, WithNoRecordsItSaysSoWithoutClearingFirst) {
  // The list asks for nothing when there are no records. The typed line answers the pause, and the
  // screen goes back to the table's menu.
  EXPECT_EQ(run_one(t().list, "key\n"), t().menu);
  EXPECT_EQ(output(), nothing_entered_line + paused + cls) << readable(output());
}

TEST_P(RecordList, ListsEveryRecordWithEmptyLinesBetweenRowsAndOffersItsMenu) {
  put_all({t().first, t().second, t().third});
  struct Case {
    const char* answer;
    Screen next;
    // Whether the window is cleared after the answer. Going back to the menu clears it; going on
    // to the edit or removal screen leaves the list in view, so those screens can take a key from
    // it.
    bool clears;
  };
  const Case cases[] = {
      {"1\n", t().edit, false},
      {"2\n", t().remove, false},
      {"\n\n 2\n", t().remove, false},
      {"3\n", t().menu, true},
      {"0\n", t().menu, true},
      {"9\n", t().menu, true},
      // No number: taken as the way back.
      {"x\n", t().menu, true},
      {"x 1\n", t().menu, true},
  };
  // One filling serves all the cases because the list changes nothing; the checks after the loop
  // confirm that three records remain and no file was written.
  for (const Case& c : cases) {
    EXPECT_EQ(run_one(t().list, c.answer), c.next) << readable(c.answer);
    EXPECT_EQ(output(), list_of({t().first, t().second, t().third}) + (c.clears ? cls : ""))
        << readable(output());
  }
  // Between two rows: the line break that ends one, the one that begins
  // the next, so one empty line.
  auto body = [&](const Record& r) {
    std::string shown = row(r);
    // A row begins with two bytes and ends with one that are not wanted here, hence size - 3. Of a
    // 20-byte row, 17 bytes from index 2 are kept, which are bytes 2 to 18.
    return shown.substr(2, shown.size() - 3);  // without "\n\t" before and "\n" after
  };
  EXPECT_NE(output().find(body(t().first) + "\n\n\t" + body(t().second) + "\n"), std::string::npos)
      << readable(output());
  // last() is the position of the last record, counted from 0: 2 for three records, -1 for none.
  EXPECT_EQ(last(), 2);
  EXPECT_FALSE(table_file_exists());
}

TEST_P(RecordList, TextTypedAheadDoesNotReachTheListMenu) {
  put(t().first);
  // The table's menu takes 3; what follows it on its line is discarded, so
  // the list's answer is the one typed on the next line.
  EXPECT_EQ(run_steps(t().menu, "3 2\n1\n", 2), t().edit);
  // The same with the two answers exchanged: had the 1 after the 3 been taken, the list would have
  // led to the edit screen.
  EXPECT_EQ(run_until(t().menu, t().remove, "3 1\n2\n"), t().remove);
}

TEST_P(RecordList, EndOfInputEndsTheRun) {
  // With no records the input ends at the pause; below, with one record, it ends at the question
  // of the list's menu. Both must end the run instead of asking again.
  EXPECT_EQ(run_one(t().list, ""), Screen::end_of_run);
  put(t().first);
  EXPECT_EQ(run_one(t().list, ""), Screen::end_of_run);
}

// === The edit screen ============================================================================

// Three records, two records of the other table, and three selections of
// the second and third records.
class RecordEdit : public testing_support::TableSession {
 protected:
  void SetUp() override {
    TableSession::SetUp();
    fill();
  }
  void fill() const {
    testing_support::reset_tables();
    put_all({t().first, t().second, t().third});
    put_others(2);
    select(selected);
  }
  const OwnOther selected = {{1, 0}, {1, 1}, {2, 1}};

  // The other records and the selections stay as they were.
  void expect_selections_kept() const {
    EXPECT_EQ(selections(), selected);
    // The counts belong to the courses whichever table is under test. With students as this table
    // they are 1 and 2; with courses as this table they are 0, 2 and 1.
    EXPECT_EQ(testing_support::course_counts(), counts_for(selected));
  }
  // What file_of needs to build the expected file: the counts that follow from the selections, for
  // the three records of this table.
  std::vector<int> counts() const { return named_counts(selected, 3); }
};
INSTANTIATE_TEST_SUITE_P(BothTables, RecordEdit, both_tables(), table_name);

TEST_P(RecordEdit, ReplacesAllValuesAndRewritesTheFile) {
  // The input in order: a line break for the one character the screen drops before the key, the
  // key, the new values, and a line that answers the pause. Most inputs of the edit and removal
  // tests are built this way.
  EXPECT_EQ(run_one(t().edit, "\n" + t().second[0] + "\n" + typed(t().changed) + "key\n"),
            t().menu);
  EXPECT_EQ(output(), edit_start(t().second) + done_after_clear()) << readable(output());
  // The changed record keeps its position, which is why the selections stay right without being
  // touched.
  EXPECT_EQ(live(), (std::vector<Record>{t().first, t().changed, t().third}));
  EXPECT_EQ(table_file(), file_of({t().first, t().changed, t().third}, counts()));
  expect_selections_kept();
  expect_sound_tables();
}

TEST_P(RecordEdit, FromTheListTheKeyMayFollowSpaces) {
  // On the line after the list's answer or on the same line; the rest of
  // the key's line is dropped.
  for (std::string answer :
       {"1\n   " + t().second[0] + " ignored words\n", "1   " + t().second[0] + "\n"}) {
    // The round before has changed the second record, so each round needs fresh tables.
    fill();
    Record same_key = with_key(t().changed, t().second[0]);
    // The 2 lets two screens run, the list and then the edit screen. In "1\n   key" the line break
    // is the dropped character; in "1   key" it is the first space. The spaces left over are
    // skipped because the key is read as a word.
    EXPECT_EQ(run_steps(t().list, answer + typed(same_key) + "key\n", 2), t().menu)
        << readable(answer);
    EXPECT_EQ(output(),
              list_of({t().first, t().second, t().third}, counts()) + edit_start(t().second) +
                  done_after_clear())
        << readable(output());
    EXPECT_EQ(live(), (std::vector<Record>{t().first, same_key, t().third})) << readable(answer);
  }
}

TEST_P(RecordEdit, TheCharacterAfterTheListAnswerIsDroppedBeforeTheKey) {
  EXPECT_EQ(run_steps(t().list, "1x" + t().second[0] + "\n" + typed(t().changed) + "key\n", 2),
            t().menu);
  EXPECT_EQ(live(), (std::vector<Record>{t().first, t().changed, t().third}));
}

TEST_P(RecordEdit, KeepingTheFormerKeyIsAccepted) {
  const Record same_key = with_key(t().changed, t().second[0]);
  EXPECT_EQ(run_one(t().edit, "\n" + t().second[0] + "\n" + typed(same_key) + "key\n"), t().menu);
  EXPECT_EQ(output(), edit_start(t().second) + done_after_clear()) << readable(output());
  // The check for a used key has to pass over the record being edited, or its own key would count
  // as taken.
  EXPECT_EQ(at(1), same_key);
}

TEST_P(RecordEdit, AnotherRecordsKeyAsksForTheKeyAloneUntilItIsFree) {
  // First the third record's key, then the first one's, which the
  // interrupted check had passed.
  const Record clash = with_key(t().changed, t().third[0]);
  // The key is refused twice, first as the third record's and then as the first one's. A check
  // that went on from where it had stopped, instead of starting again at position 0, would accept
  // the second of them.
  std::string input =
      "\n" + t().second[0] + "\n" + typed(clash) + t().first[0] + "\n" + t().changed[0] + "\nkey\n";
  EXPECT_EQ(run_one(t().edit, input), t().menu);
  EXPECT_EQ(output(), edit_start(t().second) + t().key_in_use + t().key_in_use + done_after_clear())
      << readable(output());
  EXPECT_EQ(live(), (std::vector<Record>{t().first, t().changed, t().third}))
      << "the other new values stay";
  EXPECT_EQ(table_file(), file_of({t().first, t().changed, t().third}, counts()));
}

TEST_P(RecordEdit, TheRestOfTheKeyLineIsDiscardedBeforeTheNewValues) {
  // Were the third record's key not discarded with its line, it would be read as the first new
  // value and every later value would move one place on.
  EXPECT_EQ(run_one(t().edit,
                    "\n" + t().second[0] + " " + t().third[0] + "\n" + typed(t().changed) + "\n"),
            t().menu);
  EXPECT_EQ(at(1), t().changed);
}

TEST_P(RecordEdit, TheWordsAfterARefusedKeyAreDiscarded) {
  // The key on the refused line after the values is not taken for the key
  // asked for again.
  const Record clash = with_key(t().changed, t().first[0]);
  // All values stand on one line, with the third record's key as an extra word. If that word were
  // taken as the answer, it would be refused too and the output would show the refusal twice.
  std::string input = "\n" + t().second[0] + "\n" + joined(clash, " ") + " " + t().third[0] + "\n" +
      t().changed[0] + "\n\n";
  EXPECT_EQ(run_one(t().edit, input), t().menu);
  EXPECT_EQ(output(), edit_start(t().second) + t().key_in_use + done_after_clear())
      << readable(output());
  EXPECT_EQ(at(1), t().changed);
}

TEST_P(RecordEdit, TooLongValuesAndATooLongRetypedKeyAreAskedForAgain) {
  // A name too long and a used key; the key typed again too long.
  Record words = with_key(t().changed, t().first[0]);
  words[1] = std::string(t().widths[1] + 1, 'n');
  // The new name is typed after all the values, so the lengths are looked at once the whole record
  // has been read. The used key comes up next, and its first replacement has nine bytes, one more
  // than the field holds.
  std::string input = "\n" + t().second[0] + "\n" + typed(words) + t().changed[1] + "\n" +
      "123456789\n" + t().changed[0] + "\nkey\n";
  EXPECT_EQ(run_one(t().edit, input), t().menu);
  EXPECT_EQ(output(),
            edit_start(t().second) + too_long(t().titles[1], t().widths[1]) + t().key_in_use +
                too_long(t().titles[0], t().widths[0]) + done_after_clear())
      << readable(output());
  EXPECT_EQ(at(1), t().changed);
  expect_sound_tables();
}

TEST_P(RecordEdit, EndOfInputLeavesTheRecordAsItWas) {
  const std::string key = "\n" + t().second[0] + "\n";
  Record long_name = t().changed;
  long_name[1] = std::string(t().widths[1] + 1, 'n');
  // The input breaks off at each stage: before the dropped character, within the key, before the
  // values, among them, and where a used key or a too long name is asked for again. Nothing may
  // reach the table before every value is accepted.
  const std::string inputs[] = {
      "",
      "\n",
      "\n" + t().second[0].substr(0, 3),
      key,
      key + t().changed[0] + " " + t().changed[1] + " " + t().changed[2],
      key + t().changed[0] + " " + t().changed[1] + " " + t().changed[2] + "\n",
      key + typed(with_key(t().changed, t().first[0])),
      key + typed(long_name),
  };
  for (const std::string& input : inputs) {
    EXPECT_EQ(run_one(t().edit, input), Screen::end_of_run) << readable(input);
    EXPECT_EQ(live(), (std::vector<Record>{t().first, t().second, t().third})) << readable(input);
    expect_selections_kept();
  }
  EXPECT_FALSE(table_file_exists()) << "nothing to rewrite";
}

TEST_P(RecordEdit, AFailedRewriteIsShownBeforeTheSuccessText) {
  // A directory under the file's name makes opening the file for writing fail.
  make_file_a_directory();
  // Two lines at the end because there are two pauses, one after the failure text and one after
  // the success text.
  EXPECT_EQ(run_one(t().edit, "\n" + t().second[0] + "\n" + typed(t().changed) + "key\nkey\n"),
            t().menu);
  EXPECT_EQ(output(), edit_start(t().second) + open_failed_line + paused + done_after_clear())
      << readable(output());
  EXPECT_EQ(at(1), t().changed) << "the change stays in the table";
}

// === A key that no record has, on the edit and the removal screens
// ======================================

using RecordEditOrRemoval = RecordEdit;
INSTANTIATE_TEST_SUITE_P(BothTables, RecordEditOrRemoval, both_tables(), table_name);

TEST_P(RecordEditOrRemoval, AKeyNoRecordHasIsReportedUnderTheListAndChangesNothing) {
  const std::string& key = t().second[0];
  // The third record's key fills its field: a longer word is compared
  // whole, not cut to the bytes that fit.
  testing_support::reset_tables();
  const Record full_key = with_key(t().third, "ABCDEFGH");
  put_all({t().first, t().second, full_key});
  put_others(2);
  select(selected);
  const std::string keys[] = {
      key.substr(0, key.size() - 1),
      key + "1",
      key + "x9",
      "123456789012",
      t().third[1],
      "abcdefgh",
      "ABCDEFGHIJ",
  };
  for (Screen screen : {t().edit, t().remove}) {
    for (const std::string& k : keys) {
      EXPECT_EQ(run_one(screen, "\n" + k + "\nkey\n"), t().menu) << k;
      EXPECT_EQ(output(), t().key_prompt + t().key_missing_line + paused + cls)
          << readable(output());
      EXPECT_EQ(live(), (std::vector<Record>{t().first, t().second, full_key})) << k;
      expect_selections_kept();
    }
  }
  EXPECT_FALSE(table_file_exists()) << "nothing to rewrite";
}

// === The removal screen
// =============================================================================

using RecordRemoval = testing_support::TableSession;
INSTANTIATE_TEST_SUITE_P(BothTables, RecordRemoval, both_tables(), table_name);

TEST_P(RecordRemoval, RemovingTheOnlyRecordClearsOnceAndLeavesTheHeader) {
  put(t().first);
  put_others(3);
  select({{0, 0}, {0, 2}, {0, 0}, {0, 1}});
  EXPECT_EQ(run_one(t().remove, "\n" + t().first[0] + "\nkey\n"), t().menu);
  EXPECT_EQ(output(), t().key_prompt + cls + done_line + paused + cls) << readable(output());
  EXPECT_EQ(last(), -1);
  EXPECT_EQ(testing_support::tables().x(), -1) << "its selections are gone";
  EXPECT_EQ(testing_support::course_counts(), counts_for({}));
  EXPECT_EQ(other_keys(), other_keys_put(3)) << "the others stay";
  EXPECT_EQ(table_file(), t().file_header);
  EXPECT_EQ(table_file().size(), t().file_header_bytes);
  expect_sound_tables();
}

TEST_P(RecordRemoval, RemovingOneOfSeveralClearsTwiceAndMovesTheOthersDown) {
  put_all({t().first, t().second, t().third});
  EXPECT_EQ(run_one(t().remove, "\n" + t().first[0] + "\nkey\n"), t().menu);
  EXPECT_EQ(output(), t().key_prompt + cls + done_after_clear()) << readable(output());
  EXPECT_EQ(live(), (std::vector<Record>{t().second, t().third}));
  EXPECT_EQ(table_file(), file_of({t().second, t().third}));
}

TEST_P(RecordRemoval, TheRecordsSelectionsGoAndTheOthersFollowTheirRecords) {
  // Each pair names a record of this table, then one of the other table.
  struct Case {
    const char* what;
    int removed;
    OwnOther before, after;
  };
  const Case cases[] = {
      {"first of three, with two selections",
       0,
       {{0, 0}, {1, 1}, {2, 0}, {0, 2}},
       {{0, 1}, {1, 0}}},
      {"first of three, the others chosen", 0, {{2, 0}, {2, 1}}, {{1, 0}, {1, 1}}},
      {"two selections of one record of the other table", 1, {{1, 2}, {0, 0}, {1, 2}}, {{0, 0}}},
      {"selections at 0 and 2 of four", 1, {{1, 0}, {0, 1}, {1, 2}, {2, 2}}, {{0, 1}, {1, 2}}},
      {"interleaved with the selections of the others",
       1,
       {{1, 0}, {0, 1}, {1, 2}, {2, 1}, {1, 1}, {0, 0}, {2, 2}},
       {{0, 1}, {1, 1}, {0, 0}, {1, 2}}},
      {"no selections of its own: only the renumbering",
       0,
       {{1, 0}, {2, 1}, {2, 2}},
       {{0, 0}, {1, 1}, {1, 2}}},
      {"the last record", 2, {{2, 0}, {0, 1}, {1, 1}}, {{0, 1}, {1, 1}}},
      {"the last record, the earlier ones chosen", 2, {{0, 0}, {2, 0}, {0, 0}}, {{0, 0}, {0, 0}}},
      {"no selections at all", 1, {}, {}},
  };
  for (const Case& c : cases) {
    testing_support::reset_tables();
    std::vector<Record> records = {t().first, t().second, t().third};
    put_all(records);
    put_others(3);
    select(c.before);
    EXPECT_EQ(
        run_one(t().remove, "\n" + records[static_cast<std::size_t>(c.removed)][0] + "\nkey\n"),
        t().menu)
        << c.what;
    records.erase(records.begin() + c.removed);
    EXPECT_EQ(selections(), c.after) << c.what;
    EXPECT_EQ(testing_support::course_counts(), counts_for(c.after)) << c.what;
    EXPECT_EQ(live(), records) << c.what;
    EXPECT_EQ(other_keys(), other_keys_put(3)) << "the others stay";
    EXPECT_EQ(table_file(), file_of(records, named_counts(c.after, records.size()))) << c.what;
    expect_sound_tables();
  }
}

TEST_P(RecordRemoval, TheKeyMayStandOnTheLineOfTheListAnswer) {
  // The removal screen discards nothing typed ahead: one character goes,
  // then the key is read as a word.
  put_all({t().first, t().second});
  // Of the three spaces one is the dropped character, and the other two are skipped before the
  // word.
  EXPECT_EQ(run_steps(t().list, "2   " + t().second[0] + "\nkey\n", 2), t().menu);
  EXPECT_EQ(output(), list_of({t().first, t().second}) + t().key_prompt + cls + done_after_clear())
      << readable(output());
  EXPECT_EQ(live(), std::vector<Record>{t().first});
}

TEST_P(RecordRemoval, ExactlyOneCharacterGoesBeforeTheKey) {
  struct Case {
    std::string input;  // from the list's answer on
    bool removed;
  };
  const std::string& key = t().second[0];
  const Case cases[] = {
      {"2x" + key + "\nkey\n", true},     // the x is dropped
      {"2\nx" + key + "\nkey\n", false},  // the line break is dropped, not the x
      {"2\n\n" + key + "\nkey\n", true},  // the key is read as a word
  };
  for (const Case& c : cases) {
    testing_support::reset_tables();
    put_all({t().first, t().second});
    EXPECT_EQ(run_steps(t().list, c.input, 2), t().menu) << readable(c.input);
    const std::vector<Record> after =
        c.removed ? std::vector<Record>{t().first} : std::vector<Record>{t().first, t().second};
    EXPECT_EQ(live(), after) << readable(c.input);
  }
}

TEST_P(RecordRemoval, AFailedRewriteStaysInViewOnlyWhenTheLastRecordGoes) {
  make_file_a_directory();
  put_all({t().first, t().second});
  // One record is left, so the window is cleared again after the failure's pause and the failure
  // text is gone when the success text appears. The removal below leaves none, that second clear
  // does not happen, and both texts stand together.
  EXPECT_EQ(run_one(t().remove, "\n" + t().first[0] + "\nkey\nkey\n"), t().menu);
  EXPECT_EQ(output(), t().key_prompt + cls + open_failed_line + paused + done_after_clear())
      << readable(output());
  EXPECT_EQ(live(), std::vector<Record>{t().second});

  EXPECT_EQ(run_one(t().remove, "\n" + t().second[0] + "\nkey\nkey\n"), t().menu);
  EXPECT_EQ(output(), t().key_prompt + cls + open_failed_line + paused + done_line + paused + cls)
      << readable(output());
  EXPECT_EQ(last(), -1);
}

TEST_P(RecordRemoval, EndOfInputBeforeTheKeyChangesNothing) {
  put(t().first);
  put_others(1);
  select({{0, 0}});
  for (std::string input : {std::string(""), std::string("\n"), "\n" + t().first[0].substr(0, 3)}) {
    EXPECT_EQ(run_one(t().remove, input), Screen::end_of_run) << readable(input);
    EXPECT_EQ(last(), 0);
    EXPECT_EQ(testing_support::tables().x(), 0);
    EXPECT_EQ(testing_support::course_counts(), (std::vector<int>{1}));
  }
}

}  // namespace
