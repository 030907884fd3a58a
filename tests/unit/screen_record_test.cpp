// What a redraw shows: the screen since the last clear, or its last 64 KiB
// from the start of a line.
#include <gtest/gtest.h>

#include <string>

#include "platform/screen_record.h"

namespace {

using console::ScreenRecord;
constexpr std::size_t kept = ScreenRecord::kept_bytes;

TEST(ScreenRecord, AClearForgetsWhatCameBefore) {
  ScreenRecord r;
  r.add("menu\nprompt:");
  EXPECT_EQ(r.screen(), "menu\nprompt:");
  r.clear();
  r.add("next");
  r.add(" screen");
  EXPECT_EQ(r.screen(), "next screen");
}

TEST(ScreenRecord, ALongScreenShowsItsLastLinesWhole) {
  const struct {
    const char* what;
    std::size_t line_bytes;  // each line, its line break included
    std::size_t lines;
  } cases[] = {
      {"short lines, more than is kept", 100, 3 * kept / 100},
      {"lines that end where the kept part starts", 64, 2 * kept / 64 + 1},
      {"exactly what is kept", 64, kept / 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenRecord r;
    std::string all;
    for (std::size_t n = 0; n < c.lines; ++n) {
      std::string line = std::to_string(n);
      line.resize(c.line_bytes - 1, '.');
      line += '\n';
      r.add(line);
      all += line;
    }
    r.add("prompt:");
    all += "prompt:";
    std::string_view shown = r.screen();
    EXPECT_LE(shown.size(), kept);
    EXPECT_TRUE(all.ends_with(shown));
    std::size_t from = all.size() - shown.size();
    EXPECT_TRUE(from == 0 || all[from - 1] == '\n') << "starts inside a line";
    // No more than one line short of what is kept.
    EXPECT_GT(shown.size() + c.line_bytes, std::min(kept, all.size()));
  }
}

// When the last kept_bytes begin right at a line's start, that line is
// the first one shown: in a record just past what it keeps, and in one
// that has been cut back since as more came.
TEST(ScreenRecord, WhatIsKeptStartingAtALineStartShowsThatLineFirst) {
  constexpr std::size_t line_bytes = 64;  // kept is a multiple of it
  for (std::size_t lines : {kept / line_bytes + 1, 3 * kept / line_bytes}) {
    SCOPED_TRACE(lines);
    ScreenRecord r;
    std::string all;
    for (std::size_t n = 0; n < lines; ++n) {
      std::string line = "line " + std::to_string(n);
      line.resize(line_bytes - 1, '.');
      line += '\n';
      r.add(line);
      all += line;
    }
    const std::string_view last_kept = std::string_view(all).substr(all.size() - kept);
    EXPECT_TRUE(r.screen() == last_kept) << r.screen().substr(0, 2 * line_bytes);
  }
}

TEST(ScreenRecord, ALineLongerThanWhatIsKeptShowsItsEnd) {
  ScreenRecord r;
  r.add("start\n");
  r.add(std::string(3 * kept, 'x'));
  r.add("end");
  std::string_view shown = r.screen();
  EXPECT_EQ(shown.size(), kept);
  EXPECT_TRUE(shown.ends_with("xend"));
}

}  // namespace
