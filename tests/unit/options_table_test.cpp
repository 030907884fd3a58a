// The options table stays one a user can rely on as rows are added: every
// spelling names one option only, and every option sets a field of its own.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "command_line/options.h"

namespace {

using command_line::options;
using command_line::Verdict;

TEST(OptionsTable, NoTwoRowsShareASpelling) {
  std::set<char> short_names;
  std::set<std::string> long_names;
  for (const command_line::Option& o : options) {
    EXPECT_TRUE(short_names.insert(o.short_name).second) << o.short_name;
    EXPECT_TRUE(long_names.insert(std::string(o.long_name)).second) << o.long_name;
    EXPECT_FALSE(o.summary.empty()) << o.long_name;
  }
}

TEST(OptionsTable, EachRowIsTakenInBothSpellingsAndSetsItsOwnFieldOnly) {
  for (const command_line::Option& o : options) {
    for (const std::string& spelling :
         {std::string("-") + o.short_name, "--" + std::string(o.long_name)}) {
      std::vector<std::string> args{spelling};
      command_line::Parsed parsed = command_line::parse(args);
      EXPECT_NE(parsed.verdict, Verdict::usage_error) << spelling;
      for (const command_line::Option& other : options)
        EXPECT_EQ(parsed.request.*(other.sets), &other == &o) << spelling << " " << other.long_name;
    }
  }
}

}  // namespace
