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

// Whether the request has the field of `o` set.
bool is_set(const command_line::Request& r, const command_line::Option& o) {
  return o.takes_value() ? (r.*(o.value)).has_value() : r.*(o.sets);
}

TEST(OptionsTable, EachRowIsTakenInEverySpellingAndSetsItsOwnFieldOnly) {
  for (const command_line::Option& o : options) {
    const std::string short_form = std::string("-") + o.short_name;
    const std::string long_form = "--" + std::string(o.long_name);
    // A value that every range takes: its least.
    const std::string value = std::to_string(o.range.least);
    std::vector<std::vector<std::string>> spellings;
    if (o.takes_value())
      spellings = {{short_form, value}, {long_form, value}, {long_form + "=" + value}};
    else
      spellings = {{short_form}, {long_form}};
    for (const auto& args : spellings) {
      command_line::Parsed parsed = command_line::parse(args);
      EXPECT_NE(parsed.verdict, Verdict::usage_error) << args.front();
      for (const command_line::Option& other : options)
        EXPECT_EQ(is_set(parsed.request, other), &other == &o)
            << args.front() << " " << other.long_name;
      if (o.takes_value()) {
        EXPECT_EQ(parsed.request.*(o.value), o.range.least) << args.front();
      }
    }
  }
}

TEST(OptionsTable, ARowSetsAFlagOrTakesAValueInARange) {
  for (const command_line::Option& o : options) {
    EXPECT_NE(o.sets == nullptr, o.value == nullptr) << o.long_name;
    if (o.takes_value()) {
      EXPECT_FALSE(o.range.name.empty()) << o.long_name;
      EXPECT_LE(1, o.range.least) << o.long_name;
      EXPECT_LE(o.range.least, o.range.most) << o.long_name;
    }
  }
}

}  // namespace
