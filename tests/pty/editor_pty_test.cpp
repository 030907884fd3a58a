// Lines typed at a real terminal go through the line editor: its keys, the
// raw mode only while a read waits, type-ahead, pastes, the alternate
// screen, and the screen drawn again after a stop and a resize.
#include <gtest/gtest.h>

#include <signal.h>

#include <regex>
#include <string>
#include <vector>

#include "console/screen_ops.h"
#include "expected_texts.h"
#include "platform/console.h"
#include "platform/line_reader.h"
#include "platform/posix_terminal.h"
#include "pty_program.h"
#include "pty_steps.h"
#include "screen_texts.h"

namespace {

using pty_testing::PtyProgram;
using pty_testing::Start;
using pty_testing::u8s;

using pty_testing::farewell;
using pty_testing::in_locale;
using pty_testing::reset;
using pty_testing::Texts;
using pty_testing::window_clear;
const std::string enter = pty_testing::enter_screen;
const std::string leave = pty_testing::leave_screen;
using pty_testing::backspace;
using pty_testing::home;
using pty_testing::left;
using pty_testing::reach_main_menu;
using pty_testing::up;

// From the main menu to the statistics' pause.
void reach_statistics_pause(PtyProgram& p, const Texts& t) {
  ASSERT_NO_FATAL_FAILURE(reach_main_menu(p, t));
  p.type("4\r");
  ASSERT_TRUE(p.wait_for(t.pause));
}

// The key that ends the pause, with the terminal's output held (Ctrl-S):
// the program is then busy writing the next screen, between reads.
void busy_after_the_pause(PtyProgram& p) {
  p.type("\x13");
  p.type("x");
  ASSERT_TRUE(p.wait_for_modes(
      [](const termios& m) {
        return (m.c_lflag & ICANON) != 0 && (m.c_lflag & ECHO) == 0 && (m.c_lflag & ISIG) != 0;
      },
      "canonical, without echo, between reads"));
}

// Enters one student whose line is typed as these keys, then ends the run.
struct Typed {
  const char* what;
  bool utf8;
  std::vector<std::string> keys;  // the record's lines, key by key, without the last Enter
  std::string stored;             // its line in student.txt, GBK, without CR LF
};

TEST(PtyEditor, WhatTheKeysLeaveOnTheLineIsStored) {
  const Typed cases[] = {
      {"a key inserted after Left",
       false,
       {"S1", left, "0", "\r", "a m 20 d c 1"},
       "S01\ta\tm\t20\td\tc\t1"},
      {"Home, then Delete", false, {"XS1 a m 20 d c 1", home, "\x1b[3~"}, "S1\ta\tm\t20\td\tc\t1"},
      {"Tab separates words", false, {"S1\ta\tm\t20\td\tc\t1"}, "S1\ta\tm\t20\td\tc\t1"},
      {"arrow keys and F5 never become text",
       false,
       {"S1 a m 20 d c 1", "\x1b[A", "\x1b[15~", "\x1bOB", "\x1b[1;5C", "\x07"},
       "S1\ta\tm\t20\td\tc\t1"},
      {"a GBK name edited with Left and Backspace",
       false,
       {"S1 张三李", left, backspace, "\r", "m 20 d c 1"},
       "S1\t张李\tm\t20\td\tc\t1"},
      {"a UTF-8 name edited with Left and Backspace",
       true,
       {"S1 " + u8s(u8"张三李"), left, backspace, "\r", "m 20 d c 1"},
       "S1\t张李\tm\t20\td\tc\t1"},
      {"Ctrl-U, and Ctrl-D deleting mid-line",
       false,
       {"junk", "\x15", "S1 a m 20 d c 12", left, "\x04"},
       "S1\ta\tm\t20\td\tc\t1"},
  };
  for (const Typed& c : cases) {
    SCOPED_TRACE(c.what);
    Texts t(c.utf8);
    PtyProgram p(in_locale(c.utf8));
    ASSERT_NO_FATAL_FAILURE(reach_main_menu(p, t));
    p.type("1\r");
    ASSERT_TRUE(p.wait_for(t.student_title));
    p.type("1\r");
    ASSERT_TRUE(p.wait_for(t.shown("联系方式")));
    // The editor, not the terminal, must take the erase and kill keys.
    ASSERT_TRUE(p.wait_until_reading());
    for (const std::string& k : c.keys) p.type(k);
    p.type("\r");
    ASSERT_TRUE(p.wait_for(t.entry_question));
    p.type("n\r");
    ASSERT_TRUE(p.wait_for(t.home, 2));
    p.type("5\r");
    pty_testing::expect_exit(p, 0);
    std::string file = p.dir().file("student.txt");
    std::string second_line = file.substr(file.find("\r\n") + 2);
    EXPECT_EQ(second_line, c.stored + "\r\n") << PtyProgram::printable(p.shown());
  }
}

TEST(PtyEditor, UpBringsBackTheLinesTypedBefore) {
  Texts t(false);
  PtyProgram p;
  ASSERT_NO_FATAL_FAILURE(reach_main_menu(p, t));
  p.type("1\r");
  ASSERT_TRUE(p.wait_for(t.student_title));
  p.type("1\r");
  ASSERT_TRUE(p.wait_for("\xc1\xaa\xcf\xb5\xb7\xbd\xca\xbd"));  // 联系方式
  p.type("S1 a m 20 d c 1\r");
  ASSERT_TRUE(p.wait_for(t.entry_question));
  p.type("y\r");
  // Up twice: past "y" to the record; its number made S2.
  p.type(up);
  p.type(up);
  p.type(home);
  p.type("\x1b[C");
  p.type("\x1b[3~");
  p.type("2\r");
  ASSERT_TRUE(p.wait_for(t.entry_question, 2));
  p.type("n\r");
  ASSERT_TRUE(p.wait_for(t.home, 2));
  p.type("5\r");
  pty_testing::expect_exit(p, 0);
  EXPECT_NE(p.dir().file("student.txt").find("S2\ta\tm\t20\td\tc\t1\r\n"), std::string::npos)
      << PtyProgram::printable(p.dir().file("student.txt"));
}

TEST(PtyEditor, RawModeOnlyWhileAReadWaitsAndTypeAheadIsShownOnce) {
  Texts t(false);
  PtyProgram p;
  ASSERT_NO_FATAL_FAILURE(reach_main_menu(p, t));
  ASSERT_TRUE(p.wait_for_modes(pty_testing::raw_with_signals, "raw with signals at a menu"));
  p.type("4\r");
  ASSERT_TRUE(p.wait_for(t.pause));
  ASSERT_NO_FATAL_FAILURE(busy_after_the_pause(p));
  // Typed while busy: not echoed by the terminal, shown once by the editor.
  p.type("1");
  p.type("\x11");  // Ctrl-Q: the output flows again
  ASSERT_TRUE(p.wait_for(t.prompt, 2));
  p.type("\r");
  ASSERT_TRUE(p.wait_for(t.student_title));
  std::string s = p.shown();
  std::size_t second_menu = s.find(t.prompt, s.find(t.pause));
  ASSERT_NE(second_menu, std::string::npos);
  std::string after = s.substr(second_menu + t.prompt.size());
  EXPECT_TRUE(after.starts_with("1\r\n")) << PtyProgram::printable(after);
  EXPECT_EQ(s.substr(s.find(t.pause)).find("1\r\n1"), std::string::npos) << "shown twice";
  p.type("4\r5\r");
  pty_testing::expect_exit(p, 0);
}

TEST(PtyEditor, CtrlDTypedAheadOnAnEmptyLineIsTheEndOfInput) {
  Texts t(false);
  PtyProgram p;
  ASSERT_NO_FATAL_FAILURE(reach_statistics_pause(p, t));
  ASSERT_NO_FATAL_FAILURE(busy_after_the_pause(p));
  p.type("\x04");
  p.type("\x11");
  pty_testing::expect_exit(p, 0);
  EXPECT_TRUE(p.shown().ends_with(t.prompt + reset + leave)) << PtyProgram::printable(p.shown());
}

TEST(PtyEditor, SeveralLinesPastedAtOnceFeedTheReadsThatFollow) {
  Texts t(false);
  PtyProgram p;
  ASSERT_NO_FATAL_FAILURE(reach_main_menu(p, t));
  // At a menu: the student menu, back, the statistics, its pause, the end.
  p.type("1\r4\r4\rx5\r");
  pty_testing::expect_exit(p, 0);
  EXPECT_EQ(p.occurrences(t.student_title), 1);
  EXPECT_EQ(p.occurrences(t.stats), 1);
  EXPECT_TRUE(p.shown().ends_with(farewell)) << PtyProgram::printable(p.shown());
}

TEST(PtyEditor, ALinePastTheLimitIsDroppedWithItsMessage) {
  Texts t(false);
  PtyProgram p;
  // Typed once the editor reads: the terminal's own line discipline would
  // cut the line at 4095 bytes.
  ASSERT_NO_FATAL_FAILURE(reach_main_menu(p, t));
  p.type(std::string(console::max_line_bytes + 1, '4'));
  p.type("\r");
  ASSERT_TRUE(p.wait_for(std::string(console::line_too_long)));
  // The read goes on: the next line answers the same menu.
  p.type("5\r");
  pty_testing::expect_exit(p, 0);
  EXPECT_EQ(p.occurrences(t.stats), 0);
  EXPECT_TRUE(p.shown().ends_with(farewell));
}

TEST(PtyEditor, TheRunKeepsToTheAlternateScreenAndNeverErasesTheScrollback) {
  Texts t(false);
  PtyProgram p;
  ASSERT_NO_FATAL_FAILURE(reach_statistics_pause(p, t));
  p.type("x");
  ASSERT_TRUE(p.wait_for(t.prompt, 2));
  p.type("5\r");
  pty_testing::expect_exit(p, 0);
  EXPECT_TRUE(p.raw().starts_with(enter)) << PtyProgram::printable(p.raw());
  EXPECT_EQ(p.raw().find("\x1b[3J"), std::string::npos);
  EXPECT_EQ(p.occurrences(enter), 1);
  EXPECT_EQ(p.occurrences(leave), 1);
  EXPECT_TRUE(p.shown().ends_with(farewell)) << PtyProgram::printable(p.shown());
}

// The run's end at a terminal, in its order: the shell's screen back,
// "BYE!" on it, then the end-of-run line on standard error (here: a resumed
// run whose choice could not be saved).
TEST(PtyEditor, TheEndOfRunLineComesAfterTheShellsScreenAndTheFarewell) {
  Texts t(false);
  PtyProgram p(pty_testing::resumed_where_a_choice_cannot_be_saved());
  ASSERT_NO_FATAL_FAILURE(reach_main_menu(p, t));
  // The failed save's pause, then the choice's own.
  ASSERT_NO_FATAL_FAILURE(pty_testing::make_a_choice_that_is_not_saved(p, t));
  p.type("5\r");
  pty_testing::expect_exit(p, 1);
  EXPECT_TRUE(p.shown().ends_with(farewell + expected::changes_not_saved))
      << PtyProgram::printable(p.shown());
}

TEST(PtyEditor, ADumbTerminalGetsTheLinesOfAPipe) {
  for (const char* term : {"dumb", ""}) {
    SCOPED_TRACE(std::string("TERM=") + term);
    Texts t(false);
    Start start;
    start.in_child = [term] {
      if (*term)
        setenv("TERM", term, 1);
      else
        unsetenv("TERM");
    };
    PtyProgram p(start);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for(t.prompt));
    // The terminal's own line discipline takes the line, and echoes it.
    EXPECT_TRUE(pty_testing::same_modes(p.found(), p.modes()));
    p.type("5\r");
    pty_testing::expect_exit(p, 0);
    EXPECT_EQ(p.raw().find(enter), std::string::npos);
    // The screens of a pipe, but without a single escape sequence: each
    // clear is a line break, and the goodbye ends its line.
    EXPECT_TRUE(p.shown().ends_with("5\n\n\nBYE!\n")) << PtyProgram::printable(p.shown());
  }
}

TEST(PtyEditor, CtrlCAtAPromptEndsWith130AndGivesTheShellsScreenBack) {
  Texts t(true);
  PtyProgram p(in_locale(true));
  ASSERT_NO_FATAL_FAILURE(reach_main_menu(p, t));
  p.type("\x03");
  pty_testing::expect_exit(p, 130);
  EXPECT_TRUE(p.shown().ends_with(t.prompt + reset + leave)) << PtyProgram::printable(p.shown());
}

// Continued after Ctrl-Z at a menu, with a part of a line typed and the
// cursor moved back: the screen again, the line, the cursor on its place,
// and the read goes on with that line.
TEST(PtyEditor, AfterAStopTheScreenAndTheLineAreDrawnAgain) {
  Texts t(false);
  Start start;
  start.as_job = true;
  PtyProgram p(start);
  ASSERT_NO_FATAL_FAILURE(reach_main_menu(p, t));
  p.type("4");
  p.type("x");
  p.type(left);
  ASSERT_TRUE(p.wait_for("4x\b"));
  p.type("\x1a");  // Ctrl-Z
  ASSERT_TRUE(p.wait_until_stopped());
  EXPECT_TRUE(pty_testing::same_modes(p.found(), p.modes())) << "while stopped";
  ASSERT_TRUE(p.wait_for(reset + leave));
  std::size_t before = p.raw().size();
  // The line drawn after the prompt, and the cursor back on the x.
  const std::string line_again = t.prompt + "4x\b";
  int shown_before = p.occurrences(line_again);
  p.continue_job();
  std::string redrawn = enter + std::string(console::start_colours) + window_clear;
  ASSERT_TRUE(p.wait_for(line_again, shown_before + 1));
  std::string again = p.raw().substr(before);
  EXPECT_TRUE(again.starts_with(redrawn)) << PtyProgram::printable(again);
  EXPECT_NE(again.find(t.home), std::string::npos);
  // The line goes on: Delete takes the x, and 4 is the statistics.
  p.type("\x1b[3~\r");
  ASSERT_TRUE(p.wait_for(t.stats));
  p.type("x");
  ASSERT_TRUE(p.wait_for(t.prompt, 3));
  p.type("5\r");
  pty_testing::expect_exit(p, 0);
}

TEST(PtyEditor, WithNoColorNoColourSequenceIsSentEvenAroundAStop) {
  Texts t(false);
  Start start;
  start.as_job = true;
  start.in_child = [] { setenv("NO_COLOR", "1", 1); };
  PtyProgram p(start);
  ASSERT_NO_FATAL_FAILURE(reach_main_menu(p, t));
  p.type("\x1a");
  ASSERT_TRUE(p.wait_until_stopped());
  p.continue_job();
  ASSERT_TRUE(p.wait_for(t.prompt, 2));
  p.type("5\r");
  pty_testing::expect_exit(p, 0);
  EXPECT_FALSE(std::regex_search(p.raw(), std::regex("\x1b\\[[0-9;]*m")))
      << PtyProgram::printable(p.raw());
  EXPECT_TRUE(p.shown().ends_with("BYE!" + leave + "BYE!\n")) << PtyProgram::printable(p.shown());
}

TEST(PtyEditor, AtAPauseAStopDrawsTheScreenAgain) {
  Texts t(false);
  Start start;
  start.as_job = true;
  PtyProgram p(start);
  ASSERT_NO_FATAL_FAILURE(reach_statistics_pause(p, t));
  p.type("\x1a");
  ASSERT_TRUE(p.wait_until_stopped());
  p.continue_job();
  ASSERT_TRUE(p.wait_for(t.pause, 2));
  EXPECT_EQ(p.occurrences(t.stats), 2);
  p.type("x");
  ASSERT_TRUE(p.wait_for(t.prompt, 2));
  p.type("5\r");
  pty_testing::expect_exit(p, 0);
}

TEST(PtyEditor, AResizeWhileTypingDrawsTheLineAgainForTheNewWidth) {
  Texts t(false);
  PtyProgram p;
  ASSERT_NO_FATAL_FAILURE(reach_main_menu(p, t));
  p.type("1234567890");
  ASSERT_TRUE(p.wait_for("1234567890"));
  std::size_t before = p.raw().size();
  const std::string line_again = t.prompt + "1234567890";
  int shown_before = p.occurrences(line_again);
  // 40 columns: the prompt takes 32, so the line wraps after 8.
  p.resize(50, 40);
  ASSERT_TRUE(p.wait_for(line_again, shown_before + 1));
  std::string again = p.raw().substr(before);
  EXPECT_TRUE(again.starts_with(window_clear)) << PtyProgram::printable(again);
  EXPECT_NE(again.find(t.home), std::string::npos);
  // An edit now moves over the wrapped rows: Home is one row up, from
  // column 2 back to 32.
  p.type(home);
  ASSERT_TRUE(p.wait_for("1234567890\x1b[A\x1b[30C"));
  p.type(
      "\x0b"
      "5\r");  // Ctrl-K, then 5: the end
  pty_testing::expect_exit(p, 0);
}

}  // namespace
