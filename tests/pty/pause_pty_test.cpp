// The pause on a real terminal: one key press, without Enter and without
// echo, consumed whole however many bytes it sends; the terminal's own modes
// back right after the key and at the end of the run; colours reset at exit.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/screen_ops.h"
#include "platform/posix_console.h"
#include "platform/posix_terminal.h"
#include "pty_program.h"
#include "screen_texts.h"

namespace {

using pty_testing::PtyProgram;
using pty_testing::Start;
using pty_testing::u8s;

const std::string cls = pty_testing::window_clear;
using pty_testing::farewell;
using pty_testing::in_locale;
using pty_testing::reset;
using pty_testing::Texts;
const std::string leave = pty_testing::leave_screen;

// Runs up to the pause of the statistics screen, with the key mode on.
void reach_statistics_pause(PtyProgram& p, const Texts& t) {
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(p.wait_for(t.prompt));
  EXPECT_TRUE(p.wait_for_modes(pty_testing::raw_with_signals, "raw with signals at the main menu"));
  p.type("4\r");
  ASSERT_TRUE(p.wait_for(t.stats));
  ASSERT_TRUE(p.wait_for(t.pause));
  ASSERT_TRUE(p.wait_for_modes(pty_testing::key_mode, "without canonical mode and echo"));
}

// After a pause's key: "5" at the main menu ends the run with status 0, the
// main menu having come just twice (a byte of the key left behind would
// have made "5" no number, and brought it a third time), and the terminal's
// modes are back.
void expect_five_ends_the_run(PtyProgram& p, const Texts& t) {
  p.type("5\r");
  std::optional<int> status = p.wait_exit();
  ASSERT_TRUE(status.has_value()) << "the run did not end";
  EXPECT_EQ(WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, 0);
  EXPECT_EQ(p.occurrences(t.home), 2) << PtyProgram::printable(p.shown());
  EXPECT_TRUE(pty_testing::same_modes(p.found(), p.modes()));
}

TEST(PtyPause, OneKeyWithoutEnterNotEchoedThenTheModesComeBack) {
  Texts t(false);
  PtyProgram p;
  reach_statistics_pause(p, t);
  termios during = p.modes();
  EXPECT_EQ(during.c_cc[VMIN], 1) << "a read must wait for one key and take it at once";
  EXPECT_EQ(during.c_cc[VTIME], 0);
  EXPECT_TRUE(during.c_lflag & ISIG) << "Ctrl-C must still stop the run at a pause";

  p.type("x");  // no Enter
  ASSERT_TRUE(p.wait_for(t.home, 2));
  ASSERT_TRUE(p.wait_for(t.prompt, 2));
  // Right after the prompt: the pause's line break and the clear; no "x".
  std::string s = p.shown();
  std::size_t after_pause = s.find(t.pause) + t.pause.size();
  EXPECT_EQ(s.substr(after_pause, 1 + cls.size()), "\n" + cls) << PtyProgram::printable(s);
  EXPECT_EQ(s.find('x', after_pause), std::string::npos) << "the key was echoed";

  p.type("5\r");
  std::optional<int> status = p.wait_exit();
  ASSERT_TRUE(status.has_value()) << "the run did not end";
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_TRUE(pty_testing::same_modes(p.found(), p.modes())) << "at exit";
  // The alternate screen and the colours are set before anything else; the
  // colours are reset and the shell's screen given back at the end.
  EXPECT_EQ(
      p.raw().rfind(
          std::string(console::enter_alternate_screen) + std::string(console::start_colours), 0),
      0u);
  EXPECT_TRUE(p.shown().ends_with(cls + cls + farewell)) << PtyProgram::printable(p.raw());
}

TEST(PtyPause, AKeyOfSeveralBytesIsConsumedWhole) {
  struct Key {
    const char* what;
    std::string bytes;
    bool utf8;
  };
  const Key keys[] = {
      {"a letter", "x", false},
      {"arrow up", "\x1b[A", false},
      {"arrow up, application mode", "\x1bOA", false},
      {"F5", "\x1b[15~", false},
      {"Alt+x", "\x1bx", false},
      {"Ctrl-D, a key here and not the end of input", "\x04", false},
      {"Chinese character in UTF-8", u8s(u8"中"), true},
      {"Chinese character in GBK", "中", false},
  };
  for (const Key& k : keys) {
    SCOPED_TRACE(k.what);
    Texts t(k.utf8);
    PtyProgram p(in_locale(k.utf8));
    reach_statistics_pause(p, t);
    p.type(k.bytes);
    ASSERT_TRUE(p.wait_for(t.prompt, 2));
    expect_five_ends_the_run(p, t);
    EXPECT_TRUE(p.shown().ends_with(farewell)) << PtyProgram::printable(p.shown());
  }
}

TEST(PtyPause, APasteAtAPauseKeepsEverythingAfterTheKeyForTheNextReads) {
  Texts t(false);
  PtyProgram p;
  reach_statistics_pause(p, t);
  // One paste: the key, then a whole answer for the main menu and the
  // student menu's answer on the next line.
  p.type("x1\r4\r");
  ASSERT_TRUE(p.wait_for(t.home, 2));
  ASSERT_TRUE(p.wait_for(t.home, 3)) << "the pasted answers did not reach the menus";
  p.type("5\r");
  std::optional<int> status = p.wait_exit();
  ASSERT_TRUE(status.has_value()) << "the run did not end";
  EXPECT_EQ(WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, 0);
  EXPECT_NE(p.shown().find("请选择你要对学生记录进行的操作："), std::string::npos);
  EXPECT_TRUE(p.shown().ends_with(farewell)) << PtyProgram::printable(p.shown());
  EXPECT_TRUE(pty_testing::same_modes(p.found(), p.modes()));
}

TEST(PtyPause, AKeyWhoseBytesArriveInTwoWritesIsStillOneKey) {
  struct Key {
    const char* what;
    std::string first, rest;
    bool utf8;
  };
  const Key keys[] = {
      {"arrow up", "\x1b", "[A", false},
      {"arrow up, cut inside the sequence", "\x1b[", "A", false},
      {"F5", "\x1b[1", "5~", false},
      {"Chinese character in UTF-8", "\xe4", "\xb8\xad", true},
      {"Chinese character in GBK", "\xd6", "\xd0", false},
  };
  // The program waits console::key_rest_ms for the rest of a key. A busy
  // machine may hold this test back longer than that between its two
  // writes; such a try shows nothing either way, and is made again. Half
  // the program's wait is left to the terminal to pass the bytes on.
  constexpr long in_time_ms = console::key_rest_ms / 2;
  constexpr int tries = 10;
  for (const Key& k : keys) {
    SCOPED_TRACE(k.what);
    long slowest_ms = 0;
    for (int attempt = 1;; ++attempt) {
      Texts t(k.utf8);
      PtyProgram p(in_locale(k.utf8));
      reach_statistics_pause(p, t);
      long first_at = pty_testing::now_ms();
      p.type(k.first);
      // The rest follows a moment later, well within the wait for it.
      timespec moment{0, 10 * 1000 * 1000};
      nanosleep(&moment, nullptr);
      p.type(k.rest);
      long apart_ms = pty_testing::now_ms() - first_at;
      if (apart_ms > in_time_ms) {
        std::printf("%s: the writes came %ld ms apart; tried again\n", k.what, apart_ms);
        slowest_ms = std::max(slowest_ms, apart_ms);
        ASSERT_LT(attempt, tries) << "the two writes never came within " << in_time_ms
                                  << " ms of each other (up to " << slowest_ms << " ms)";
        continue;
      }
      ASSERT_TRUE(p.wait_for(t.prompt, 2));
      expect_five_ends_the_run(p, t);
      break;
    }
  }
}

TEST(PtyPause, ThePauseWaitsForAKeyEvenWithTextLeftOnTheLine) {
  Texts t(false);
  PtyProgram p;
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(p.wait_for(t.prompt));
  // "5" stays on the line after the statistics answer; the pause must not
  // take it, so the key mode has to come and wait for a real key.
  p.type("4 5\r");
  ASSERT_TRUE(p.wait_for(t.pause));
  ASSERT_TRUE(p.wait_for_modes(pty_testing::key_mode, "without canonical mode and echo"));
  p.type("q");
  std::optional<int> status = p.wait_exit();
  ASSERT_TRUE(status.has_value()) << "the run did not end";
  EXPECT_EQ(WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, 0);
  // The main menu after the pause took the waiting 5 and ended the run.
  EXPECT_TRUE(p.shown().ends_with(t.prompt + cls + cls + farewell));
  EXPECT_TRUE(pty_testing::same_modes(p.found(), p.modes()));
}

TEST(PtyExit, EndOfInputAtAMenuResetsTheColoursAndLeavesTheModes) {
  Texts t(false);
  PtyProgram p;
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(p.wait_for(t.prompt));
  p.type("\x04");  // Ctrl-D on an empty line: the terminal's end of input
  std::optional<int> status = p.wait_exit();
  ASSERT_TRUE(status.has_value()) << "the run did not end";
  EXPECT_EQ(WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, 0);
  EXPECT_TRUE(p.shown().ends_with(t.prompt + reset + leave)) << PtyProgram::printable(p.shown());
  EXPECT_TRUE(pty_testing::same_modes(p.found(), p.modes()));
}

}  // namespace
