// Steps that several of the terminal's tests take: the run at its main
// menu, its end and how it ended, the keys the line editor knows, and a
// resumed run whose choice cannot be saved.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "pty_program.h"
#include "run_program.h"
#include "screen_texts.h"

namespace pty_testing {

inline const std::string left = "\x1b[D", up = "\x1b[A", home = "\x1b[H", backspace = "\x7f";

// Started, at the main menu's prompt, its read waiting for keys.
inline void reach_main_menu(PtyProgram& p, const Texts& t) {
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(p.wait_for(t.prompt));
  ASSERT_TRUE(p.wait_until_reading());
}

// The run ended with this status, and left the terminal's modes as it found
// them.
inline void expect_exit(PtyProgram& p, int wanted) {
  std::optional<int> status = p.wait_exit();
  ASSERT_TRUE(status.has_value()) << "the run did not end; the screen got:\n"
                                  << PtyProgram::printable(p.shown());
  ASSERT_TRUE(WIFEXITED(*status)) << "killed by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), wanted);
  EXPECT_TRUE(same_modes(p.found(), p.modes())) << "at the end";
}

// A resumed run on one student and one course, in which select.txt cannot
// grow (RLIMIT_FSIZE 0), so that a choice is not saved.
inline Start resumed_where_a_choice_cannot_be_saved() {
  testing_support::ProgramDir first;
  first.run("1\n1\nS1 a m 20 d c 1\nn\n2\n1\nC1 n p 64 4 1\nn\n5\n");
  const std::string students = first.file("student.txt"), courses = first.file("course.txt");
  EXPECT_FALSE(students.empty());
  Start start;
  start.args = {"--resume"};
  start.in_child = [students, courses] {
    for (const auto& [name, bytes] :
         {std::pair{"student.txt", &students}, {"course.txt", &courses}}) {
      FILE* f = std::fopen(name, "wb");
      if (!f || std::fwrite(bytes->data(), 1, bytes->size(), f) != bytes->size()) _exit(126);
      std::fclose(f);
    }
    rlimit none{0, 0};
    setrlimit(RLIMIT_FSIZE, &none);
  };
  return start;
}

// From the main menu: the choice of S1 and C1, the failed save's pause,
// then the choice's own, and back at the main menu.
inline void make_a_choice_that_is_not_saved(PtyProgram& p, const Texts& t) {
  p.type("3\rS1\rC1\r");
  ASSERT_TRUE(p.wait_for(t.pause));
  p.type("x");
  ASSERT_TRUE(p.wait_for(t.pause, 2));
  p.type("x");
  ASSERT_TRUE(p.wait_for(t.home, 2));
}

}  // namespace pty_testing
