// The options table stays one a user can rely on as rows are added: every
// spelling names one option only, and every option sets a field of its own.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "command_line/options.h"

#include <string_view>

namespace {

using command_line::options;
using command_line::Verdict;

TEST(OptionsTable, NoTwoRowsShareASpelling) {
  std::set<char> short_names;
  std::set<std::string> long_names;
  for (const command_line::Option& o : options) {
    if (o.short_name != '\0') {
      EXPECT_TRUE(short_names.insert(o.short_name).second) << o.short_name;
    }
    EXPECT_TRUE(long_names.insert(std::string(o.long_name)).second) << o.long_name;
    EXPECT_FALSE(o.summary.empty()) << o.long_name;
  }
}

// Whether the request has the field of `o` set.
bool is_set(const command_line::Request& r, const command_line::Option& o) {
  if (o.text) return (r.*(o.text)).has_value();
  return o.value ? (r.*(o.value)).has_value() : r.*(o.sets);
}

// The row of that long name.
const command_line::Option* row_named(std::string_view long_name) {
  for (const command_line::Option& o : options)
    if (o.long_name == long_name) return &o;
  return nullptr;
}

TEST(OptionsTable, EachRowIsTakenInEverySpellingAndSetsItsOwnFieldOnly) {
  for (const command_line::Option& o : options) {
    const std::string short_form = std::string("-") + o.short_name;
    const std::string long_form = "--" + std::string(o.long_name);
    // A value that every range takes: its least; a text takes any word.
    const std::string value = o.text ? "x.db" : std::to_string(o.range.least);
    std::vector<std::vector<std::string>> spellings;
    if (o.takes_value()) {
      spellings = {{long_form, value}, {long_form + "=" + value}};
      if (o.short_name != '\0') spellings.push_back({short_form, value});
    } else {
      spellings = {{short_form}, {long_form}};
    }
    // An option that needs another is given with it, and sets both.
    const command_line::Option* needed = o.needs.empty() ? nullptr : row_named(o.needs);
    if (!o.needs.empty()) {
      ASSERT_TRUE(needed) << o.long_name;
    }
    for (auto args : spellings) {
      if (needed) args.insert(args.end(), {"--" + std::string(needed->long_name), "y.db"});
      command_line::Parsed parsed = command_line::parse(args);
      EXPECT_NE(parsed.verdict, Verdict::usage_error) << args.front();
      for (const command_line::Option& other : options)
        EXPECT_EQ(is_set(parsed.request, other), &other == &o || &other == needed)
            << args.front() << " " << other.long_name;
      if (o.value) {
        EXPECT_EQ(parsed.request.*(o.value), o.range.least) << args.front();
      }
      if (o.text) {
        EXPECT_EQ(parsed.request.*(o.text), value) << args.front();
      }
    }
  }
}

// Each option that excludes another is refused beside it, whichever comes
// first, and one that needs another is refused without it.
TEST(OptionsTable, ExclusionsAndNeedsAreUsageErrors) {
  auto spelled = [](const command_line::Option& o) {
    std::vector<std::string> args{"--" + std::string(o.long_name)};
    if (o.takes_value()) args.push_back(o.text ? "x" : std::to_string(o.range.least));
    return args;
  };
  for (const command_line::Option& o : options) {
    if (!o.needs.empty()) {
      command_line::Parsed alone = command_line::parse(spelled(o));
      EXPECT_EQ(alone.verdict, Verdict::usage_error) << o.long_name;
      EXPECT_EQ(alone.fault, command_line::UsageFault::needs_other) << o.long_name;
    }
    for (std::string_view other_name : o.excludes) {
      if (other_name.empty()) continue;
      const command_line::Option* other = row_named(other_name);
      ASSERT_TRUE(other) << other_name;
      for (bool first : {true, false}) {
        std::vector<std::string> args = spelled(first ? o : *other);
        for (const std::string& a : spelled(first ? *other : o)) args.push_back(a);
        std::set<const command_line::Option*> needed{row_named(o.needs), row_named(other->needs)};
        for (const command_line::Option* n : needed) {
          if (n && n != &o && n != other)
            args.insert(args.end(), {"--" + std::string(n->long_name), "z"});
        }
        command_line::Parsed parsed = command_line::parse(args);
        EXPECT_EQ(parsed.verdict, Verdict::usage_error) << o.long_name << " " << other_name;
        EXPECT_EQ(parsed.fault, command_line::UsageFault::excludes_other)
            << o.long_name << " " << other_name;
      }
    }
  }
}

TEST(OptionsTable, ARowSetsAFlagOrTakesAValueInARange) {
  for (const command_line::Option& o : options) {
    int fields = (o.sets != nullptr) + (o.value != nullptr) + (o.text != nullptr);
    EXPECT_EQ(fields, 1) << o.long_name;
    if (o.takes_value()) {
      EXPECT_FALSE(o.range.name.empty()) << o.long_name;
    }
    if (o.value) {
      EXPECT_LE(1, o.range.least) << o.long_name;
      EXPECT_LE(o.range.least, o.range.most) << o.long_name;
    }
  }
}

}  // namespace
