// What the student and the course tables share in their lookups: the
// search-mode menu, the lookup by key and the lookup by name, run once for
// each table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_texts.h"
#include "records/tables.h"
#include "screens/screen.h"
#include "table_descriptions.h"
#include "table_session.h"

namespace {

using expected::Record;
using screens::Screen;
using testing_support::readable;
using namespace expected;

using RecordLookup = testing_support::TableSession;
INSTANTIATE_TEST_SUITE_P(BothTables, RecordLookup, both_tables(), table_name);

TEST_P(RecordLookup, TheModeMenuLeadsToTheTwoLookups) {
  struct Case {
    const char* answer;
    Screen next;
  };
  const Case cases[] = {
      {"1\n", t().by_key},
      {"2\n", t().by_name},
      {" \n\n  2\n", t().by_name},
      {"  \n\n 2\n", t().by_name},
      // Anything else shows the mode menu again.
      {"3\n", t().search_mode},
      {"0\n", t().search_mode},
      {"x\n", t().search_mode},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_one(t().search_mode, c.answer), c.next) << readable(c.answer);
    EXPECT_EQ(output(), cls + t().search_menu) << readable(output());
  }
}

TEST_P(RecordLookup, ByKeyShowsTheRecordUnderA65DashRule) {
  put_all({t().first, t().second, t().third});
  EXPECT_EQ(run_one(t().by_key, t().second[0] + "\nkey\n"), t().menu);
  const std::string before_block = cls + t().key_lookup_prompt + cls + found;
  EXPECT_EQ(output(), before_block + t().block_header + rule_65 + row(t().second) + paused + cls)
      << readable(output());
  EXPECT_EQ(output().find(rule_65, before_block.size()) - before_block.size(),
            t().block_header_bytes)
      << "the column header takes the bytes it is documented with";
  EXPECT_EQ(console().unread(), "");
}

TEST_P(RecordLookup, ByNameShowsTheFirstBearerUnderA57DashRule) {
  // Only one record bears the name.
  put(t().first);
  EXPECT_EQ(run_one(t().by_name, t().first[1] + "\nkey\n"), t().menu);
  EXPECT_EQ(output(),
            cls + t().name_lookup_prompt + cls + found + t().block_header + rule_57 +
                row(t().first) + paused + cls)
      << readable(output());

  // Of two records with one name, the one at the lower position.
  const Record same_name = with_name(with_key(t().third, "K9"), t().first[1]);
  testing_support::reset_tables();
  put_all({t().second, same_name, t().first});
  EXPECT_EQ(run_one(t().by_name, t().first[1] + "\nkey\n"), t().menu);
  EXPECT_EQ(output(),
            cls + t().name_lookup_prompt + cls + found + t().block_header + rule_57 +
                row(same_name) + paused + cls)
      << readable(output());
}

TEST_P(RecordLookup, OnlyTheWholeExactTextIsFound) {
  const Record letters = with_name(with_key(t().second, "ab12"), "Anna");
  const Record eight = with_key(t().third, "12345678");
  const std::string& key = t().first[0];
  const std::string& name = t().first[1];
  struct Case {
    Screen screen;
    std::string typed;
  };
  const Case cases[] = {
      {t().by_key, key.substr(0, key.size() - 1)},  // the beginning of a key
      {t().by_key, key + "1"},                      // a key and more
      {t().by_key, "AB12"},                         // the other case
      {t().by_key, "123456789"},                    // whole, not cut to the 8 bytes that fit
      {t().by_key, name},                           // a name is no key
      {t().by_name, name.substr(0, 2)},             // the first character of a name
      {t().by_name, name + "丰"},                   // not cut to the bytes that fit
      {t().by_name, "anna"},
      {t().by_name, key},
  };
  put_all({t().first, letters, eight});
  for (const Case& c : cases) {
    EXPECT_EQ(run_one(c.screen, c.typed + "\nkey\n"), t().menu) << readable(c.typed);
    bool by_key = c.screen == t().by_key;
    // The text of the lookup by key ends its line; that of the lookup by
    // name leaves the pause's request on the same line.
    std::string expected = cls + (by_key ? t().key_lookup_prompt : t().name_lookup_prompt) + cls +
        (by_key ? t().key_not_found : t().name_not_found) + paused + cls;
    EXPECT_EQ(output(), expected) << readable(c.typed) << "\n" << readable(output());
  }
  // The same typed texts, exactly as stored, are found.
  for (auto [screen, text] : {std::pair{t().by_key, "ab12"}, std::pair{t().by_key, "12345678"},
                              std::pair{t().by_name, "Anna"}}) {
    run_one(screen, std::string(text) + "\nkey\n");
    EXPECT_NE(output().find(found), std::string::npos) << text;
  }
  EXPECT_FALSE(table_file_exists());
}

TEST_P(RecordLookup, WithNoRecordsNothingIsFound) {
  EXPECT_EQ(run_one(t().by_key, t().first[0] + "\nkey\n"), t().menu);
  EXPECT_EQ(output(), cls + t().key_lookup_prompt + cls + t().key_not_found + paused + cls);
  EXPECT_EQ(run_one(t().by_name, t().first[1] + "\nkey\n"), t().menu);
  EXPECT_EQ(output(), cls + t().name_lookup_prompt + cls + t().name_not_found + paused + cls);
}

TEST_P(RecordLookup, TextTypedAfterTheModeNumberIsDiscardedBeforeTheWord) {
  put_all({t().first, t().second, t().third});
  std::string input = "1 " + t().first[0] + "\n" + t().second[0] + "\nkey\n";
  EXPECT_EQ(run_until(t().search_mode, t().menu, input), t().menu);
  EXPECT_EQ(output(),
            cls + t().search_menu + cls + t().key_lookup_prompt + cls + found + t().block_header +
                rule_65 + row(t().second) + paused + cls)
      << readable(output());
  EXPECT_EQ(last(), 2);
  EXPECT_FALSE(table_file_exists());
}

TEST_P(RecordLookup, EndOfInputEndsTheRun) {
  put(t().first);
  EXPECT_EQ(run_one(t().by_key, ""), Screen::end_of_run);
  EXPECT_EQ(output(), cls + t().key_lookup_prompt);
  EXPECT_EQ(run_one(t().search_mode, " \n"), Screen::end_of_run);
  // Ending at the pause: its request is out, and no line break follows.
  EXPECT_EQ(run_one(t().by_name, t().first[1] + "\n"), Screen::end_of_run);
  EXPECT_EQ(output(),
            cls + t().name_lookup_prompt + cls + found + t().block_header + rule_57 +
                row(t().first) + pause_prompt)
      << readable(output());
}

}  // namespace
