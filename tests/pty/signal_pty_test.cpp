// Stopping the program on a real terminal: every signal that would end it
// (typed as Ctrl-C or Ctrl-\, or sent) at a pause (key mode on) and at a
// menu ends the run with 128 + the signal, the colours reset and the
// terminal's modes as the program found them. Ctrl-Z at a pause gives the
// terminal back before the program stops, and takes it again when the
// program is continued.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "console/screen_ops.h"
#include "platform/posix_terminal.h"
#include "pty_program.h"

namespace {

using pty_testing::PtyProgram;
using pty_testing::Start;

const std::string reset{console::reset_colours};
const std::string leave{console::leave_alternate_screen};
const std::string enter{console::enter_alternate_screen};
const std::string farewell = "BYE!" + reset + leave + "BYE!\n";
const std::string pause_prompt{console::pause_prompt};
const std::string answer_prompt = "\n                        请输入：";

struct Stop {
  const char* what;
  int sig;           // the signal the run ends with
  const char* keys;  // typed to raise it, or nullptr to send it with kill
};

const Stop stops[] = {
    {"SIGINT", SIGINT, nullptr},      {"SIGTERM", SIGTERM, nullptr},
    {"SIGHUP", SIGHUP, nullptr},      {"SIGQUIT", SIGQUIT, nullptr},
    {"SIGUSR1", SIGUSR1, nullptr},    {"SIGUSR2", SIGUSR2, nullptr},
    {"SIGALRM", SIGALRM, nullptr},    {"SIGVTALRM", SIGVTALRM, nullptr},
    {"SIGPROF", SIGPROF, nullptr},    {"SIGXCPU", SIGXCPU, nullptr},
    {"Ctrl-C typed", SIGINT, "\x03"}, {"Ctrl-\\ typed", SIGQUIT, "\x1c"},
};

// From the start to the statistics screen's pause, the key mode on.
void reach_statistics_pause(PtyProgram& p) {
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(p.wait_for(answer_prompt));
  p.type("4\r");
  ASSERT_TRUE(p.wait_for(pause_prompt));
  ASSERT_TRUE(p.wait_for_modes(pty_testing::key_mode, "without canonical mode and echo"));
}

void raise_stop(PtyProgram& p, const Stop& s) {
  if (s.keys)
    p.type(s.keys);
  else
    ASSERT_EQ(kill(p.pid(), s.sig), 0);
}

void expect_ended_by(PtyProgram& p, int sig) {
  std::optional<int> status = p.wait_exit();
  ASSERT_TRUE(status.has_value()) << "the run did not end";
  ASSERT_TRUE(WIFEXITED(*status)) << "killed by signal " << WTERMSIG(*status)
                                  << " instead of ending on its own";
  EXPECT_EQ(WEXITSTATUS(*status), 128 + sig);
  EXPECT_TRUE(pty_testing::same_modes(p.found(), p.modes()));
}

TEST(PtySignal, AtAPauseTheModesAreRestoredAndTheColoursReset) {
  for (const Stop& s : stops) {
    SCOPED_TRACE(s.what);
    PtyProgram p;
    ASSERT_NO_FATAL_FAILURE(reach_statistics_pause(p));
    raise_stop(p, s);
    expect_ended_by(p, s.sig);
    // The reset and the shell's screen straight after the prompt: no line
    // break of the pause, no echo of the keys (echo is off), no next screen.
    std::string s_out = p.shown();
    EXPECT_TRUE(s_out.ends_with(pause_prompt + reset + leave)) << PtyProgram::printable(s_out);
  }
}

TEST(PtySignal, AtAMenuTheRunEndsTheSameWay) {
  for (const Stop& s : stops) {
    SCOPED_TRACE(s.what);
    PtyProgram p;
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for(answer_prompt));
    raise_stop(p, s);
    expect_ended_by(p, s.sig);
    // The editor reads at a menu without echo: a typed Ctrl-C shows nothing.
    std::string s_out = p.shown();
    EXPECT_TRUE(s_out.ends_with(answer_prompt + reset + leave)) << PtyProgram::printable(s_out);
  }
}

TEST(PtySignal, ASignalIgnoredAtStartStaysIgnored) {
  // As under nohup, or a background job of a shell without job control.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGTSTP}) {
    SCOPED_TRACE(strsignal(sig));
    Start start;
    start.in_child = [sig] { signal(sig, SIG_IGN); };
    PtyProgram p(start);
    ASSERT_NO_FATAL_FAILURE(reach_statistics_pause(p));
    ASSERT_EQ(kill(p.pid(), sig), 0);
    // The pause goes on: a key leads back to the main menu, and the run
    // ends there the ordinary way.
    p.type("x");
    ASSERT_TRUE(p.wait_for(answer_prompt, 2));
    p.type("5\r");
    std::optional<int> status = p.wait_exit();
    ASSERT_TRUE(status.has_value()) << "the run did not end";
    EXPECT_EQ(WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, 0);
    EXPECT_TRUE(p.shown().ends_with(farewell)) << PtyProgram::printable(p.shown());
  }
}

TEST(PtySignal, ASignalEndsTheRunEvenWhileTheTerminalTakesNoOutput) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    PtyProgram p;
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for(answer_prompt));
    ASSERT_TRUE(p.modes().c_iflag & IXON);
    p.type("4\r");
    ASSERT_TRUE(p.wait_for(pause_prompt));
    ASSERT_TRUE(p.wait_for_modes(pty_testing::key_mode, "without canonical mode and echo"));
    // Ctrl-S stops the terminal's output; the key then sends the program on
    // to write the next screen, which the terminal does not take.
    p.type("\x13");
    p.type("x");
    ASSERT_TRUE(p.wait_for_modes([](const termios& m) { return !pty_testing::key_mode(m); },
                                 "in canonical mode again"));
    ASSERT_EQ(kill(p.pid(), sig), 0);
    expect_ended_by(p, sig);
  }
}

TEST(PtySignal, CtrlZAtAPauseGivesTheTerminalBackAndContinuingResumesThePause) {
  Start start;
  start.as_job = true;  // stopped and continued the way a shell's job is
  PtyProgram p(start);
  ASSERT_NO_FATAL_FAILURE(reach_statistics_pause(p));

  p.type("\x1a");  // Ctrl-Z
  ASSERT_TRUE(p.wait_until_stopped());
  EXPECT_TRUE(pty_testing::same_modes(p.found(), p.modes())) << "while stopped";
  // The reset and the shell's screen were written before the stop; they
  // may still be on their way.
  ASSERT_TRUE(p.wait_for(pause_prompt + reset + leave));
  EXPECT_TRUE(p.shown().ends_with(pause_prompt + reset + leave))
      << PtyProgram::printable(p.shown());

  p.continue_job();  // fg
  ASSERT_TRUE(p.wait_for_modes(pty_testing::key_mode, "in the key mode again"));
  // The run's screen and colours again, and the screen drawn anew.
  ASSERT_TRUE(p.wait_for(pause_prompt + reset + leave + enter +
                         std::string(console::start_colours) + std::string(console::window_clear)));
  ASSERT_TRUE(p.wait_for(pause_prompt, 2));
  p.type("x");  // one key, no Enter, ends the pause
  ASSERT_TRUE(p.wait_for(answer_prompt, 2));
  EXPECT_EQ(p.shown().find('x', p.shown().find(pause_prompt)), std::string::npos) << "echoed";
  p.type("5\r");
  std::optional<int> status = p.wait_exit();
  ASSERT_TRUE(status.has_value()) << "the run did not end";
  EXPECT_EQ(WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, 0);
  EXPECT_TRUE(p.shown().ends_with(farewell)) << PtyProgram::printable(p.shown());
  EXPECT_TRUE(pty_testing::same_modes(p.found(), p.modes()));
}

TEST(PtySignal, AHangUpAtAPauseEndsTheRun) {
  PtyProgram p;
  ASSERT_NO_FATAL_FAILURE(reach_statistics_pause(p));
  p.hang_up();  // the terminal's window is closed
  std::optional<int> status = p.wait_exit();
  ASSERT_TRUE(status.has_value()) << "the run did not end after the hang-up";
  ASSERT_TRUE(WIFEXITED(*status)) << "killed by signal " << WTERMSIG(*status);
  // The kernel both sends SIGHUP and ends the terminal's input; whichever
  // the program meets first ends the run, with 129 or as end of input.
  EXPECT_TRUE(WEXITSTATUS(*status) == 128 + SIGHUP || WEXITSTATUS(*status) == 0)
      << WEXITSTATUS(*status);
}

}  // namespace
