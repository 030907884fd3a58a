// Every kind of terminal gets output it can show. A terminal's scrollback
// is its user's: no clear erases it (ESC[3J), full screen or not. A dumb
// terminal (TERM "dumb" or unset) is sent no escape sequence at all: no
// colour, no alternate screen, a clear as one line break. Whatever the
// kind, the shell's prompt after the run starts below "BYE!".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/screen_ops.h"
#include "pty_program.h"
#include "screen_texts.h"

namespace {

using pty_testing::PtyProgram;
using pty_testing::Start;

const std::string erase_scrollback = "\x1b[3J";

// A session typed at the terminal: the statistics, a key at the pause, the
// end from the main menu.
void type_a_session(PtyProgram& p, const pty_testing::Texts& t) {
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(p.wait_for(t.prompt));
  p.type("4\r");
  ASSERT_TRUE(p.wait_for(t.pause));
  p.type("x");
  ASSERT_TRUE(p.wait_for(t.prompt, 2));
  p.type("5\r");
}

int exit_code(PtyProgram& p) {
  std::optional<int> status = p.wait_exit();
  if (!status || !WIFEXITED(*status)) return -1;
  return WEXITSTATUS(*status);
}

TEST(PtyTerminalKinds, ADumbTerminalGetsNoEscapeSequenceAtAll) {
  struct Case {
    const char* what;
    const char* term;  // nullptr: unset
  };
  const Case cases[] = {{"TERM=dumb", "dumb"}, {"TERM unset", nullptr}, {"TERM empty", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pty_testing::Texts t(false);
    Start start;
    const char* term = c.term;
    start.in_child = [term] {
      if (term)
        setenv("TERM", term, 1);
      else
        unsetenv("TERM");
    };
    PtyProgram p(start);
    type_a_session(p, t);
    EXPECT_EQ(exit_code(p), 0);
    EXPECT_EQ(p.raw().find('\x1b'), std::string::npos) << PtyProgram::printable(p.raw());
    // Each clear is one line break: after the pause's own line break one
    // more comes before the banner's, and the two clears before "BYE!" are
    // two; the goodbye ends its line.
    std::string s = p.shown();
    EXPECT_NE(s.find(t.pause + "\n\n\n-------------------------"), std::string::npos)
        << PtyProgram::printable(s);
    EXPECT_TRUE(s.ends_with("5\n\n\nBYE!\n")) << PtyProgram::printable(s);
  }
}

TEST(PtyTerminalKinds, ATerminalOnlyForOutputKeepsItsScrollbackAndColours) {
  // Standard input from a file, standard output a terminal that moves its
  // cursor: colours and clears of the window, and never the scrollback's.
  pty_testing::Texts t(false);
  Start start;
  std::string input = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
      "/terminal-kinds-input-" + std::to_string(getpid());
  {
    int fd = open(input.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "4\n\n5\n", 5), 5);
    close(fd);
  }
  start.in_child = [input] {
    int fd = open(input.c_str(), O_RDONLY);
    if (fd < 0 || dup2(fd, 0) < 0) _exit(125);
  };
  PtyProgram p(start);
  ASSERT_TRUE(p.started());
  EXPECT_EQ(exit_code(p), 0);
  unlink(input.c_str());
  const std::string& raw = p.raw();
  EXPECT_EQ(raw.find(erase_scrollback), std::string::npos) << PtyProgram::printable(raw);
  EXPECT_NE(raw.find(pty_testing::window_clear), std::string::npos);
  EXPECT_EQ(raw.rfind(std::string(console::start_colours), 0), 0u) << PtyProgram::printable(raw);
  EXPECT_EQ(raw.find(pty_testing::enter_screen), std::string::npos) << "not full screen";
  EXPECT_TRUE(p.shown().ends_with("BYE!" + pty_testing::reset + "\n"))
      << PtyProgram::printable(p.shown());
}

TEST(PtyTerminalKinds, AFullScreenRunNeverErasesTheScrollback) {
  pty_testing::Texts t(false);
  PtyProgram p;
  type_a_session(p, t);
  EXPECT_EQ(exit_code(p), 0);
  EXPECT_EQ(p.raw().find(erase_scrollback), std::string::npos) << PtyProgram::printable(p.raw());
  EXPECT_TRUE(p.shown().ends_with(pty_testing::farewell)) << PtyProgram::printable(p.shown());
}

}  // namespace
