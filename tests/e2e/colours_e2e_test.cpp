// The colours on pipes: written as always unless NO_COLOR is set to
// something; then no colour sequence at all, and the clears as before.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <regex>
#include <string>

#include "expected_texts.h"
#include "run_program.h"
#include "scripted_session.h"

namespace {

using testing_support::ProgramDir;
using testing_support::ProgramRun;
using testing_support::readable;
using testing_support::RunOptions;

using namespace expected;

// A session through most screens: entries, a lookup, a list, a selection
// and the statistics, with pauses on the way.
const std::string session =
    "1\n1\nS1 a m 20 d c 1\nn\n1\n2\n1\nS1\n\n1\n3\n3\n4\n"
    "2\n1\nC1 n p 64 4 1\nn\n3\nS1\nC1\n\n4\n\n5\n";

ProgramRun run_with(const char* no_color, std::string_view input) {
  RunOptions how;
  how.in_child = [no_color] {
    if (no_color)
      setenv("NO_COLOR", no_color, 1);
    else
      unsetenv("NO_COLOR");
  };
  ProgramDir dir;
  return dir.run(input, how);
}

bool has_colour_sequence(const std::string& out) {
  return std::regex_search(out, std::regex("\x1b\\[[0-9;]*m"));
}

TEST(Colours, NoColorLeavesOutEveryColourSequenceAndKeepsTheClears) {
  ProgramRun coloured = run_with(nullptr, session);
  ProgramRun plain = run_with("1", session);
  EXPECT_EQ(coloured.exit_status, 0);
  EXPECT_EQ(plain.exit_status, 0);
  EXPECT_TRUE(has_colour_sequence(coloured.out));
  EXPECT_FALSE(has_colour_sequence(plain.out)) << readable(plain.out);
  // Nothing else changes: the transcript is the coloured one without its
  // two colour sequences.
  ASSERT_TRUE(coloured.out.starts_with(start));
  ASSERT_TRUE(coloured.out.ends_with(reset));
  EXPECT_EQ(plain.out,
            coloured.out.substr(start.size(), coloured.out.size() - start.size() - reset.size()));
  EXPECT_NE(plain.out.find(cls), std::string::npos);
}

TEST(Colours, AnEmptyNoColorIsAsIfItWereNotSet) {
  ProgramRun unset = run_with(nullptr, "5\n");
  ProgramRun empty = run_with("", "5\n");
  EXPECT_EQ(unset.out, start + home_menu + bye_and_reset);
  EXPECT_EQ(empty.out, unset.out);
}

TEST(Colours, NoColorHoldsForAnEndOfInputToo) {
  for (const char* input : {"", "1\n"}) {
    SCOPED_TRACE(input);
    ProgramRun plain = run_with("yes", input);
    EXPECT_EQ(plain.exit_status, 0);
    EXPECT_FALSE(has_colour_sequence(plain.out)) << readable(plain.out);
  }
}

}  // namespace
