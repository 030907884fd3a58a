// The line editor at a real terminal, by what it sends: a key at the end
// of the line writes only its character, one in the middle the rest of the
// line and the cursor's way back; Ctrl-C clears a typed line and ends the
// run on an empty one, while a SIGINT sent by kill ends it whatever is
// typed; the word keys over Chinese text; the history without answers; and
// the system calls a screen costs when its input was typed ahead.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "pty_program.h"
#include "pty_steps.h"
#include "sanitizers.h"
#include "screen_texts.h"

namespace {

using pty_testing::PtyProgram;
using pty_testing::Start;
using pty_testing::Texts;
using pty_testing::u8s;

using pty_testing::backspace;
using pty_testing::expect_exit;
using pty_testing::home;
using pty_testing::left;
using pty_testing::reach_main_menu;
using pty_testing::up;
const std::string ctrl_c = "\x03";
const std::string leave_and_reset = pty_testing::reset + pty_testing::leave_screen;

// Types one key and waits until the screen shows `echo` for the count-th
// time; what the terminal was sent for the key.
std::string key_sends(PtyProgram& p, const std::string& key, const std::string& echo,
                      int count = 1) {
  std::size_t before = p.raw().size();
  p.type(key);
  EXPECT_TRUE(p.wait_for(echo, count));
  return p.raw().substr(before);
}

TEST(PtyLineEditing, AKeyAtTheEndWritesItsCharacterAndOneInTheMiddleTheRest) {
  Texts t(false);
  PtyProgram p;
  ASSERT_NO_FATAL_FAILURE(reach_main_menu(p, t));
  // The prompt takes 32 of the 120 columns: 80 keys stay on its row.
  std::string line;
  std::size_t sent = 0;
  for (int k = 0; k < 80; ++k) {
    std::string key(1, static_cast<char>('a' + k % 26));
    line += key;
    sent += key_sends(p, key, t.prompt + line).size();
  }
  EXPECT_EQ(sent, 80u) << "each key its own character and nothing more";
  std::string tail = line.substr(70);
  EXPECT_EQ(key_sends(p, backspace, t.prompt + line + "\b \b"), "\b \b") << "at the end";
  line.pop_back();
  std::string lefts;
  for (int k = 0; k < 9; ++k) lefts += left;
  EXPECT_EQ(key_sends(p, lefts, "\b \b\x1b[9D"), "\x1b[9D") << "nine Lefts at once, one move";
  // One character typed nine from the end: it, the nine, and nine back.
  std::string middle = key_sends(p, "Y", "Y" + line.substr(70) + "\x1b[9D");
  EXPECT_EQ(middle, "Y" + line.substr(70) + "\x1b[9D");
  p.type("\x15");  // Ctrl-U: all before the cursor goes
  ASSERT_TRUE(p.wait_for(line.substr(70) + "\x1b[9D", 2));
  p.type(
      "\x0b"
      "5\r");  // Ctrl-K, then 5: the end
  expect_exit(p, 0);
}

TEST(PtyLineEditing, CtrlCClearsATypedLineAndEndsTheRunOnAnEmptyOne) {
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "GBK");
    Texts t(utf8);
    PtyProgram p(pty_testing::in_locale(utf8));
    ASSERT_NO_FATAL_FAILURE(reach_main_menu(p, t));
    EXPECT_EQ(p.modes().c_cc[VINTR], _POSIX_VDISABLE) << "Ctrl-C is a key while the editor reads";
    EXPECT_NE(p.modes().c_lflag & ISIG, 0u) << "Ctrl-Z and Ctrl-\\ still signal";
    p.type("12");
    p.type(left);
    ASSERT_TRUE(p.wait_for(t.prompt + "12\b"));
    p.type(ctrl_c);
    // All of the line, not only what is before the cursor, cleared in place.
    ASSERT_TRUE(p.wait_for(t.prompt + "12\b\b\x1b[J"));
    p.type("4\r");  // a 124 would be no choice of the menu
    ASSERT_TRUE(p.wait_for(t.pause));
    // Between reads and at a pause, Ctrl-C raises SIGINT as it did.
    ASSERT_TRUE(p.wait_for_modes(pty_testing::key_mode, "in the pause's key mode"));
    EXPECT_EQ(p.modes().c_cc[VINTR], p.found().c_cc[VINTR]);
    p.type("x");
    ASSERT_TRUE(p.wait_for(t.prompt, 2));
    ASSERT_TRUE(p.wait_until_reading());
    std::size_t before = p.raw().size();
    p.type(ctrl_c);
    expect_exit(p, 130);
    EXPECT_EQ(p.raw().substr(before), leave_and_reset)
        << PtyProgram::printable(p.raw().substr(before));
  }
}

// A resumed run whose choice could not be saved: Ctrl-C on an empty line
// ends it as SIGINT does, with the line that tells of the lost change.
TEST(PtyLineEditing, CtrlCOnAnEmptyLineTellsOfChangesNotSaved) {
  Texts t(false);
  PtyProgram p(pty_testing::resumed_where_a_choice_cannot_be_saved());
  ASSERT_NO_FATAL_FAILURE(reach_main_menu(p, t));
  ASSERT_NO_FATAL_FAILURE(pty_testing::make_a_choice_that_is_not_saved(p, t));
  ASSERT_TRUE(p.wait_until_reading());
  p.type(ctrl_c);
  expect_exit(p, 130);
  EXPECT_TRUE(p.shown().ends_with(leave_and_reset + expected::changes_not_saved))
      << PtyProgram::printable(p.shown());
}

TEST(PtyLineEditing, ASigintSentByKillEndsTheRunWithTextTyped) {
  Texts t(false);
  PtyProgram p;
  ASSERT_NO_FATAL_FAILURE(reach_main_menu(p, t));
  p.type("12");
  ASSERT_TRUE(p.wait_for(t.prompt + "12"));
  ASSERT_EQ(kill(p.pid(), SIGINT), 0);
  expect_exit(p, 130);
  EXPECT_TRUE(p.shown().ends_with(t.prompt + "12" + leave_and_reset))
      << PtyProgram::printable(p.shown());
}

// A student's line typed with the word keys; what student.txt keeps.
TEST(PtyLineEditing, WordKeysMoveAndRemoveWholeChineseWords) {
  const std::string ctrl_w = "\x17",
                    alt_b =
                        "\x1b"
                        "b",
                    alt_f =
                        "\x1b"
                        "f",
                    alt_d =
                        "\x1b"
                        "d";
  const std::string ctrl_left = "\x1b[1;5D", ctrl_right = "\x1b[1;5C";
  const struct {
    const char* what;
    bool utf8;
    std::vector<std::string> keys;  // the line after the student's number
    std::string stored;             // the name's and the rest's fields, GBK
  } cases[] = {
      {"Ctrl-W takes the word before",
       false,
       {"张三 李四", ctrl_w, "王五 m 20 d c 1"},
       "张三\t王五"},
      {"Alt-F, Alt-D", false, {"张三 李四 m 20 d c 1", home, alt_f, alt_d}, "李四\tm"},
      {"Ctrl-Right twice, Ctrl-Left, then text",
       false,
       {"三 m 20 d c 1", home, ctrl_right, ctrl_right, ctrl_left, "张"},
       "张三\tm\t20"},
      {"UTF-8: Ctrl-W", true, {u8s(u8"张三 李四"), ctrl_w, u8s(u8"王五 m 20 d c 1")}, "张三\t王五"},
      {"UTF-8: Alt-B, then text",
       true,
       {u8s(u8"三 m 20 d c 1"), home, alt_f, alt_f, alt_b, u8s(u8"张")},
       "张三\tm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Texts t(c.utf8);
    PtyProgram p(pty_testing::in_locale(c.utf8));
    ASSERT_NO_FATAL_FAILURE(reach_main_menu(p, t));
    // Names are at most four bytes of GBK: two characters.
    p.type("1\r");
    ASSERT_TRUE(p.wait_for(t.student_title));
    p.type("1\r");
    ASSERT_TRUE(p.wait_for(t.shown("联系方式")));
    ASSERT_TRUE(p.wait_until_reading());
    p.type("S1 ");
    for (const std::string& k : c.keys) p.type(k);
    p.type("\r");
    ASSERT_TRUE(p.wait_for(t.entry_question));
    p.type("n\r");
    ASSERT_TRUE(p.wait_for(t.home, 2));
    p.type("5\r");
    expect_exit(p, 0);
    std::string file = p.dir().file("student.txt");
    std::string record = file.substr(file.find("\r\n") + 2);
    EXPECT_TRUE(record.starts_with("S1\t" + c.stored + "\t")) << PtyProgram::printable(record);
  }
}

// Up at the main menu after a record and its question: the record's line,
// not the "y" nor the menus' numbers.
TEST(PtyLineEditing, TheHistoryKeepsTextButNoAnswers) {
  Texts t(false);
  PtyProgram p;
  ASSERT_NO_FATAL_FAILURE(reach_main_menu(p, t));
  p.type("1\r");
  ASSERT_TRUE(p.wait_for(t.student_title));
  p.type("1\r");
  ASSERT_TRUE(p.wait_for(t.shown("联系方式")));
  ASSERT_TRUE(p.wait_until_reading());
  p.type("S1 a m 20 d c 1\r");
  ASSERT_TRUE(p.wait_for(t.entry_question));
  p.type("y\r");
  ASSERT_TRUE(p.wait_for(t.entry_question + "y"));
  ASSERT_TRUE(p.wait_until_reading());
  // One Up: the record (with every answer kept, the "y").
  p.type(up);
  p.type(home);
  p.type("\x1b[C\x1b[3~2\r");  // S1 becomes S2
  ASSERT_TRUE(p.wait_for(t.entry_question, 2));
  p.type("n\r");
  ASSERT_TRUE(p.wait_for(t.home, 2));
  p.type("5\r");
  expect_exit(p, 0);
  EXPECT_NE(p.dir().file("student.txt").find("S2\ta\tm\t20\td\tc\t1\r\n"), std::string::npos)
      << PtyProgram::printable(p.dir().file("student.txt"));
}

// The calls of a run under strace -f -c, from its summary.
long traced_calls(const std::string& summary) {
  std::ifstream in(summary);
  std::string row;
  while (std::getline(in, row)) {
    std::istringstream cells(row);
    std::vector<std::string> words;
    for (std::string w; cells >> w;) words.push_back(w);
    if (words.size() >= 4 && words.back() == "total") return std::stol(words[3]);
  }
  return -1;
}

// A whole session typed ahead at the terminal, before the program reads,
// under strace; its system calls in all.
long calls_of_typed_ahead(const std::string& typed, std::vector<std::string> args) {
  const std::string summary = "strace.txt";  // in the run's directory
  Start start;
  start.args = args;
  std::string program = testing_support::program_path();
  start.in_child = [&summary, &program, &args] {
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // no leak check under ptrace
    std::vector<std::string> argv{"strace", "-f", "-c", "-o", summary, program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    execvp("strace", pointers.data());
    _exit(127);
  };
  PtyProgram p(start);
  if (!p.started()) return -1;
  p.type(typed);
  std::optional<int> status = p.wait_exit();
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return -1;
  return traced_calls(p.dir().path() + "/" + summary);
}

TEST(PtyLineEditing, AScreenTypedAheadCostsAtMostEightSystemCalls) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace is missing or may not trace here";
  // 200 screens: the student menu and back, a hundred times.
  std::string session;
  for (int k = 0; k < 100; ++k) session += "1\r4\r";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--resume"}}) {
    SCOPED_TRACE(args.empty() ? "a plain run" : "--resume");
    long base = calls_of_typed_ahead("5\r", args);
    long whole = calls_of_typed_ahead(session + "5\r", args);
    ASSERT_GT(base, 0);
    ASSERT_GT(whole, 0);
    double per_screen = static_cast<double>(whole - base) / 200.0;
    std::printf("%s: %ld calls, %ld for the exit alone: %.2f a screen\n",
                args.empty() ? "plain" : "--resume", whole, base, per_screen);
    EXPECT_LE(per_screen, 8.0);
  }
}

}  // namespace
