// What the student and the course tables share on entry and in the rewrite
// of their export file, run once for each table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/runner.h"
#include "expected_records.h"
#include "expected_texts.h"
#include "file_consoles.h"
#include "records/tables.h"
#include "screens/screen.h"
#include "table_descriptions.h"
#include "table_session.h"

namespace {

namespace fs = std::filesystem;
using expected::Record;
using screens::Screen;
using testing_support::readable;
using namespace expected;

// The length of the entry question, as documented.
constexpr std::size_t question_bytes = 48;

// === The rewrite of the export file ==================================================

using RecordRewrite = testing_support::TableSession;
INSTANTIATE_TEST_SUITE_P(BothTables, RecordRewrite, both_tables(), table_name);

TEST_P(RecordRewrite, WritesTheHeaderAndOneLinePerRecordWithCrLf) {
  EXPECT_EQ(t().renew(files()), console::Flow::go_on);
  EXPECT_EQ(table_file(), t().file_header) << "an empty table leaves the header alone";
  EXPECT_EQ(table_file().size(), t().file_header_bytes);

  put(t().first);
  EXPECT_EQ(t().renew(files()), console::Flow::go_on);
  EXPECT_EQ(table_file(), file_of({t().first}));
  // The name's GBK bytes stand between the first and the second tab.
  std::string f = table_file();
  std::size_t first_tab = f.find('\t', t().file_header.size());
  EXPECT_EQ(f.substr(first_tab + 1, t().first[1].size() + 1), t().first[1] + "\t");

  put(t().second);
  put(t().third);
  EXPECT_EQ(t().renew(files()), console::Flow::go_on);
  EXPECT_EQ(table_file(), file_of({t().first, t().second, t().third}));
  EXPECT_EQ(output(), "") << "a rewrite that works says nothing";
  EXPECT_EQ(last(), 2) << "the table is not changed";
}

TEST_P(RecordRewrite, CutsALongerFileDownToTheTable) {
  write_file(t().file_name,
             file_of({t().first, t().second, t().third}, {1, 0, 4}) + "trailing junk");
  put(t().third);
  EXPECT_EQ(t().renew(files()), console::Flow::go_on);
  EXPECT_EQ(table_file(), file_of({t().third}));
}

TEST_P(RecordRewrite, AFileThatCannotBeOpenedIsReportedAndWaitsForAKey) {
  make_file_a_directory();
  put(t().first);
  type("key\nnext\n");
  EXPECT_EQ(t().renew(files()), console::Flow::go_on);
  EXPECT_EQ(output(), open_failed_line + paused) << readable(output());
  EXPECT_EQ(output().find('\n', 1), 30u) << "the message takes 30 bytes";
  EXPECT_EQ(console().unread(), "next\n") << "the pause takes one line";
  EXPECT_EQ(last(), 0);
  EXPECT_EQ(at(0), t().first);
  EXPECT_TRUE(fs::is_directory(table_file_path()));
}

TEST_P(RecordRewrite, AWriteThatFailsIsReportedAndWaitsForAKey) {
  make_file_full();
  put(t().first);
  type("key\n");
  EXPECT_EQ(t().renew(files()), console::Flow::go_on);
  EXPECT_EQ(output(), write_failed_line + paused) << readable(output());
  EXPECT_EQ(last(), 0);
}

TEST_P(RecordRewrite, EndOfInputDuringTheFailurePauseIsTold) {
  make_file_a_directory();
  type("");
  EXPECT_EQ(t().renew(files()), console::Flow::input_ended);
  EXPECT_EQ(output(), open_failed_line + pause_prompt);
}

// === The entry screen ===================================================================

using RecordEntry = testing_support::TableSession;
INSTANTIATE_TEST_SUITE_P(BothTables, RecordEntry, both_tables(), table_name);

TEST_P(RecordEntry, OneRecordIsStoredAndWrittenAndTheMainMenuFollows) {
  EXPECT_EQ(run_one(t().entry, typed(t().first) + "n\n"), Screen::home);
  EXPECT_EQ(output(), t().titles_line + entry_question + cls) << readable(output());
  // The titles and the question take the bytes they are documented with.
  EXPECT_EQ(output().find('\n'), t().titles_bytes);
  EXPECT_EQ(output().size(), t().titles_bytes + 1 + question_bytes + cls.size());
  EXPECT_EQ(last(), 0);
  EXPECT_EQ(at(0), t().first);
  EXPECT_EQ(table_file(), file_of({t().first}));
}

TEST_P(RecordEntry, ValuesMaySpreadOverSeveralLinesAndYGoesOn) {
  const std::vector<std::string> separators = {"\n", "   ", "\t", "\n\n  ", " ", "\n"};
  std::string spread;
  for (std::size_t f = 0; f < t().first.size(); ++f)
    spread += t().first[f] + separators[f % separators.size()];
  if (!spread.ends_with("\n")) spread += "\n";
  EXPECT_EQ(run_one(t().entry, spread + "y\n" + typed(t().second) + "n\n"), Screen::home);
  EXPECT_EQ(output(), t().titles_line + entry_question + entry_question + cls)
      << readable(output());
  EXPECT_EQ(live(), (std::vector<Record>{t().first, t().second}));
  EXPECT_EQ(table_file(), file_of({t().first, t().second}));
  expect_sound_tables();
}

TEST_P(RecordEntry, OnlyALowerCaseYGoesOn) {
  struct Case {
    const char* answer;
    bool goes_on;
  };
  const Case cases[] = {
      {"y\n", true},  {"Y\n", false},  {"n\n", false}, {"\n", false},
      {"1\n", false}, {" y\n", false}, {"N\n", false},
  };
  for (const Case& c : cases) {
    testing_support::reset_tables();
    remove_table_file();
    std::string input = typed(t().first) + c.answer + typed(t().second) + "n\n";
    EXPECT_EQ(run_one(t().entry, input), Screen::home) << readable(c.answer);
    std::vector<Record> kept = {t().first};
    std::string expected = t().titles_line + entry_question;
    if (c.goes_on) {
      kept.push_back(t().second);
      expected += entry_question;
    }
    EXPECT_EQ(output(), expected + cls) << readable(c.answer) << "\n" << readable(output());
    EXPECT_EQ(live(), kept) << readable(c.answer);
    EXPECT_EQ(table_file(), file_of(kept)) << readable(c.answer);
  }
}

TEST_P(RecordEntry, TheAnswerIsTheFirstCharacterOfTheNextLine) {
  // Words after the last value are discarded with the rest of their line:
  // "extra" is neither the answer nor the next key, and the y on that line
  // does not count either.
  std::string input = joined(t().first, " ") + " extra y\ny\n" + typed(t().second) + "n\n";
  EXPECT_EQ(run_one(t().entry, input), Screen::home);
  EXPECT_EQ(output(), t().titles_line + entry_question + entry_question + cls)
      << readable(output());
  EXPECT_EQ(live(), (std::vector<Record>{t().first, t().second}));
}

TEST_P(RecordEntry, YesGoesOnAndItsEsBecomesTheNextKey) {
  Record rest = t().second;
  rest.erase(rest.begin());
  EXPECT_EQ(run_one(t().entry, typed(t().first) + "yes " + typed(rest) + "n\n"), Screen::home);
  const Record es = with_key(t().second, "es");
  EXPECT_EQ(live(), (std::vector<Record>{t().first, es}));
  EXPECT_EQ(output(), t().titles_line + entry_question + entry_question + cls)
      << readable(output());
  EXPECT_EQ(table_file(), file_of({t().first, es}));
}

TEST_P(RecordEntry, AUsedKeyAsksForAllValuesAgainUntilItIsNew) {
  // The third record first takes the second one's key, then the first
  // one's, which the interrupted check had already gone past.
  const Record try_1 = with_name(with_key(t().changed, t().second[0]), "甲");
  const Record try_2 = with_name(with_key(t().changed, t().first[0]), "乙");
  std::string input = typed(t().first) + "y\n" + typed(t().second) + "y\n" + typed(try_1) +
      typed(try_2) + typed(t().third) + "n\n";
  EXPECT_EQ(run_one(t().entry, input), Screen::home);
  const std::string before = t().titles_line + entry_question + entry_question;
  EXPECT_EQ(output(), before + t().duplicate_line + t().duplicate_line + entry_question + cls)
      << readable(output());
  EXPECT_EQ(output().find('\n', before.size()) - before.size(), t().duplicate_bytes)
      << "the message takes the bytes it is documented with";
  EXPECT_EQ(live(), (std::vector<Record>{t().first, t().second, t().third}))
      << "no value of a refused try stays";
  EXPECT_EQ(table_file(), file_of({t().first, t().second, t().third}));
}

TEST_P(RecordEntry, KeysDifferingOnlyInCaseOrLengthAreDifferentRecords) {
  put(with_key(t().first, "ab01"));
  const std::vector<Record> entered = {with_key(t().second, "AB01"), with_key(t().third, "ab011"),
                                       with_key(t().changed, "ab0"), with_key(t().first, "Ab01")};
  std::string input;
  for (std::size_t n = 0; n < entered.size(); ++n)
    input += typed(entered[n]) + (n + 1 < entered.size() ? "y\n" : "n\n");
  EXPECT_EQ(run_one(t().entry, input), Screen::home);
  EXPECT_EQ(output().find(t().duplicate_line), std::string::npos) << readable(output());
  std::vector<Record> all = {with_key(t().first, "ab01")};
  all.insert(all.end(), entered.begin(), entered.end());
  EXPECT_EQ(live(), all);
}

TEST_P(RecordEntry, TheFileGetsItsHeaderOnceAndNewLinesAfterTheOldOnes) {
  struct Case {
    const char* what;
    bool exists;
    std::string before;  // the file when the screen opens
  };
  const std::string earlier =
      file_of({t().second, t().third, with_name(with_key(t().third, "OLD1"), "旧")}, {0, 0, 5});
  const Case cases[] = {
      {"missing", false, ""},
      {"empty", true, ""},
      {"earlier run", true, earlier},
  };
  for (const Case& c : cases) {
    testing_support::reset_tables();
    remove_table_file();
    if (c.exists) write_file(t().file_name, c.before);
    const std::string at_start = c.before.empty() ? t().file_header : c.before;

    testing_support::FileWatchingConsole watch(typed(t().first) + "y\n" + typed(t().second) + "n\n",
                                               t().file_name);
    use(watch);
    EXPECT_EQ(app::run_one_screen(t().entry, tables(), files()), Screen::home) << c.what;
    // Four lines were fetched: the values, the answer, the values, the
    // answer. The header is there before any value is typed, and each
    // record's line is on disk before its question is answered.
    const std::string first = line_of(t().first), second = line_of(t().second);
    const std::vector<std::string> expected = {at_start, at_start + first, at_start + first,
                                               at_start + first + second};
    EXPECT_EQ(watch.seen, expected) << c.what << "\n" << readable(watch.seen.back());
    // The rewrite at the end leaves only the current table.
    EXPECT_EQ(table_file(), file_of({t().first, t().second})) << c.what;
  }
}

TEST_P(RecordEntry, OnlyTheFirstCharacterDecidesWhetherTheHeaderIsNeeded) {
  // A file that holds anything at all counts as having its header. The
  // first line appended to it never joins a last line that lacks its line
  // end: the line end comes first.
  struct Case {
    std::string before;
    std::string appended;
  };
  const Case cases[] = {
      {"x", "x\r\n"},
      {"x\r\n", "x\r\n"},
      {"x\n", "x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(readable(c.before));
    write_file(t().file_name, c.before);
    testing_support::FileWatchingConsole watch(typed(t().first) + "n\n", t().file_name);
    use(watch);
    testing_support::reset_tables();
    EXPECT_EQ(app::run_one_screen(t().entry, tables(), files()), Screen::home);
    ASSERT_EQ(watch.seen.size(), 2u);
    EXPECT_EQ(watch.seen[1], c.appended + line_of(t().first));
    EXPECT_EQ(table_file(), file_of({t().first}));
  }
}

TEST_P(RecordEntry, TheNextRecordsFollowThoseAlreadyInTheTable) {
  // The keys of the records in the table are refused too: the second
  // one's, and then the first one's, which the interrupted check had
  // already gone past.
  const Record try_1 = with_name(with_key(t().changed, t().first[0]), "乙");
  struct Case {
    std::vector<Record> typed_in;
    int refused;
  };
  const Case cases[] = {
      {{t().second, t().third}, 1},
      {{t().second, try_1, t().third}, 2},
  };
  for (const Case& c : cases) {
    testing_support::reset_tables();
    put_all({t().first, t().second});
    std::string input;
    for (const Record& r : c.typed_in) input += typed(r);
    EXPECT_EQ(run_one(t().entry, input + "n\n"), Screen::home);
    std::string expected = t().titles_line;
    for (int n = 0; n < c.refused; ++n) expected += t().duplicate_line;
    EXPECT_EQ(output(), expected + entry_question + cls) << readable(output());
    EXPECT_EQ(live(), (std::vector<Record>{t().first, t().second, t().third}));
    EXPECT_EQ(table_file(), file_of({t().first, t().second, t().third}));
  }
}

TEST_P(RecordEntry, TheKeyOfARemovedRecordIsFreeAgain) {
  // The slot still holds the removed record after the removal; it is no
  // record and must not refuse the key.
  put(t().first);
  ASSERT_EQ(run_one(t().remove, "\n" + t().first[0] + "\n\n"), t().menu);
  ASSERT_EQ(last(), -1);
  ASSERT_EQ(at(0), t().first);

  EXPECT_EQ(run_one(t().entry, typed(t().first) + "n\n"), Screen::home);
  EXPECT_EQ(output(), t().titles_line + entry_question + cls) << readable(output());
  EXPECT_EQ(last(), 0);
  EXPECT_EQ(table_file(), file_of({t().first}));
}

TEST_P(RecordEntry, AValueTooLongForItsFieldIsAskedForAgain) {
  for (const TooLong& c : t().too_long) {
    // With words after the last value, they are discarded with the rest of
    // their line, not taken for the value asked for again.
    for (const char* rest_of_line : {"", " 多余"}) {
      testing_support::reset_tables();
      remove_table_file();
      Record words = t().first;
      words[c.field] = c.refused[0];
      std::string input = joined(words, " ") + rest_of_line + "\n";
      std::string expected = t().titles_line;
      for (std::size_t n = 1; n < c.refused.size(); ++n) input += c.refused[n] + "\n";
      for (std::size_t n = 0; n < c.refused.size(); ++n)
        expected += too_long(t().titles[c.field], t().widths[c.field]);
      input += t().first[c.field] + "\nn\n";
      expected += entry_question + cls;

      EXPECT_EQ(run_one(t().entry, input), Screen::home) << c.refused[0];
      EXPECT_EQ(output(), expected) << readable(output());
      EXPECT_EQ(live(), std::vector<Record>{t().first}) << c.refused[0];
      EXPECT_EQ(table_file(), file_of({t().first})) << c.refused[0];
      expect_sound_tables();
    }
  }
}

TEST_P(RecordEntry, ValuesThatJustFitAreTakenAsTheyAre) {
  std::string input, expected = t().titles_line;
  for (std::size_t n = 0; n < t().just_fitting.size(); ++n) {
    input += typed(t().just_fitting[n]) + (n + 1 < t().just_fitting.size() ? "y\n" : "n\n");
    expected += entry_question;
  }
  EXPECT_EQ(run_one(t().entry, input), Screen::home);
  EXPECT_EQ(output(), expected + cls) << readable(output());
  EXPECT_EQ(live(), t().just_fitting);
}

TEST_P(RecordEntry, LengthsAreCheckedInFieldOrderBeforeTheKeyAndAgainAfterIt) {
  put(t().first);
  const std::size_t last_field = t().first.size() - 1;
  auto too_long_for = [&](std::size_t f) { return std::string(t().widths[f] + 1, '9'); };
  auto message_for = [&](std::size_t f) { return too_long(t().titles[f], t().widths[f]); };
  // The key, the name and the last value too long; the key, once it fits,
  // is a used one, so all the values are asked for again and checked again.
  Record try_1 = t().second;
  try_1[0] = too_long_for(0);
  try_1[1] = too_long_for(1);
  try_1[last_field] = too_long_for(last_field);
  Record try_2 = t().second;
  try_2[1] = too_long_for(1);
  try_2[last_field] = too_long_for(last_field);
  std::string input = typed(try_1) + t().first[0] + "\n" + t().second[1] + "\n" +
      t().second[last_field] + "\n" + typed(try_2) + t().second[1] + "\n" + t().second[last_field] +
      "\nn\n";
  EXPECT_EQ(run_one(t().entry, input), Screen::home);
  EXPECT_EQ(output(),
            t().titles_line + message_for(0) + message_for(1) + message_for(last_field) +
                t().duplicate_line + message_for(1) + message_for(last_field) + entry_question +
                cls)
      << readable(output());
  EXPECT_EQ(live(), (std::vector<Record>{t().first, t().second}));
}

TEST_P(RecordEntry, AFullTableRefusesAtOnceAndStillRewritesTheFile) {
  const std::vector<Record> ten = numbered(10);
  put_all(ten);
  write_file(t().file_name, "stale\r\n");
  // Nothing is read but the key of the pause.
  EXPECT_EQ(run_one(t().entry, "key\nrest\n"), Screen::home);
  EXPECT_EQ(output(), t().titles_line + t().table_full_line + paused + cls) << readable(output());
  EXPECT_EQ(console().unread(), "rest\n");
  EXPECT_EQ(last(), 9);
  EXPECT_EQ(table_file(), file_of(ten));
}

TEST_P(RecordEntry, TheTenthRecordIsTakenAndTheEleventhRefused) {
  const std::vector<Record> ten = numbered(10);
  put_all({ten.begin(), ten.end() - 1});
  EXPECT_EQ(run_one(t().entry, typed(ten.back()) + "y\nkey\n" + typed(t().first)), Screen::home);
  EXPECT_EQ(output(), t().titles_line + entry_question + t().table_full_line + paused + cls)
      << readable(output());
  EXPECT_EQ(live(), ten);
  EXPECT_EQ(table_file(), file_of(ten));
  EXPECT_EQ(console().unread(), typed(t().first));
  expect_sound_tables();
}

TEST_P(RecordEntry, EndOfInputAtTheFullTablePauseStillSavesTheVisitsRecords) {
  const std::vector<Record> ten = numbered(10);
  put_all({ten.begin(), ten.end() - 1});
  write_file(t().file_name, file_of({t().third}, {4}));
  EXPECT_EQ(run_one(t().entry, typed(ten.back()) + "y\n"), Screen::end_of_run);
  EXPECT_EQ(output(), t().titles_line + entry_question + t().table_full_line + pause_prompt)
      << readable(output());
  EXPECT_EQ(last(), 9);
  EXPECT_EQ(table_file(), file_of(ten));
}

TEST_P(RecordEntry, EndOfInputDropsTheUnfinishedRecordAndSavesOnlyAcceptedOnes) {
  struct Case {
    std::string input;
    std::vector<Record> kept;
    std::string output;
  };
  const std::string head = t().titles_line;
  const std::string q{entry_question};
  const Record& first = t().first;
  Record long_name = first;
  long_name[1] = std::string(t().widths[1] + 1, 'n');
  const Case cases[] = {
      {"", {}, head},
      {first[0] + " " + first[1] + " " + first[2] + "\n", {}, head},
      {first[0] + " " + first[1], {}, head},
      {typed(long_name), {}, head + too_long(t().titles[1], t().widths[1])},
      {typed(first), {first}, head + q},
      {typed(first) + "y\n" + t().second[0] + " " + t().second[1] + "\n", {first}, head + q},
      {typed(first) + "y\n" + t().second[0] + " " + t().second[1], {first}, head + q},
      {typed(first) + "y\n" + typed(with_key(t().second, first[0])) + t().third[0],
       {first},
       head + q + t().duplicate_line},
  };
  // An earlier run's file shows whether the rewrite ran: only a rewrite
  // takes its lines out again. Without one, the file holds what the screen
  // wrote before the first value: its header.
  const std::string earlier = file_of({t().second, t().third}, {0, 4});
  for (bool earlier_file : {false, true}) {
    for (const Case& c : cases) {
      testing_support::reset_tables();
      remove_table_file();
      if (earlier_file) write_file(t().file_name, earlier);
      EXPECT_EQ(run_one(t().entry, c.input), Screen::end_of_run) << readable(c.input);
      EXPECT_EQ(output(), c.output) << readable(c.input) << "\n" << readable(output());
      EXPECT_EQ(live(), c.kept) << readable(c.input);
      std::string file_after = c.kept.empty() && earlier_file ? earlier : file_of(c.kept);
      EXPECT_EQ(table_file(), file_after) << readable(c.input);
    }
  }
}

TEST_P(RecordEntry, AFileThatCannotBeOpenedReadsNothing) {
  // Where the screen then leads differs between the tables.
  make_file_a_directory();
  run_one(t().entry, "key\n" + typed(t().first));
  EXPECT_EQ(output(), entry_open_failed + paused + cls) << readable(output());
  EXPECT_EQ(output().find(paused), 14u) << "the message takes 14 bytes";
  EXPECT_EQ(console().unread(), typed(t().first)) << "no record is read";
  EXPECT_EQ(last(), -1);
}

TEST_P(RecordEntry, FailedWritesAreReportedAtTheLineAndAtTheRewrite) {
  make_file_full();
  // The record, the key for the line's failure, the answer, the key for
  // the rewrite's failure.
  EXPECT_EQ(run_one(t().entry, typed(t().first) + "key\nn\nkey\n"), Screen::home);
  EXPECT_EQ(output(),
            t().titles_line + write_failed_line + paused + entry_question + write_failed_line +
                paused + cls)
      << readable(output());
  EXPECT_EQ(console().unread(), "");
  EXPECT_EQ(live(), std::vector<Record>{t().first}) << "the record stays in the table";
}

TEST_P(RecordEntry, AFileThatCannotBeReopenedStopsOnlyTheAppending) {
  // The file turns into a directory while the user answers the first
  // question: the second record is still taken, and the rewrite at the end
  // reports the trouble.
  testing_support::FileBreakingConsole breaking(
      typed(t().first) + "y\n" + typed(t().second) + "n\nkey\n", t().file_name, 2);
  use(breaking);
  EXPECT_EQ(app::run_one_screen(t().entry, tables(), files()), Screen::home);
  EXPECT_EQ(output(),
            t().titles_line + entry_question + entry_question + open_failed_line + paused + cls)
      << readable(output());
  EXPECT_EQ(live(), (std::vector<Record>{t().first, t().second}));
}

}  // namespace
