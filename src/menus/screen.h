// The screens of the program and the rule by which they hand over.
//
// Every screen is a procedure without arguments that prints, reads, acts on
// the tables and then names exactly one next screen. The runner starts that
// one; no screen ever calls another, so a session of any length runs in
// constant stack.
#pragma once

namespace menus {

enum class Screen {
  home,
  stu_operate,
  cou_operate,
  choose,
  statistic,
  input_stu,
  search_stu,
  search_stu_id,
  search_stu_name,
  show_stu,
  edit_stu,
  delete_stu,
  input_cou,
  search_cou,
  search_cou_id,
  search_cou_name,
  show_cou,
  edit_cou,
  delete_cou,
  end_of_run,  // not a screen: the run is over
};

using ScreenProc = Screen (*)();

// Runs screens from `first` until one names the end of the run. A test
// build may pass after_each: it is called after every screen with the
// screen that one named (end_of_run after the last), before that starts.
void run_screens(Screen first, void (*after_each)(Screen next) = nullptr);

// Runs the one screen s and gives the screen it named.
Screen run_one_screen(Screen s);

// A whole run on the installed console: start colours, the screens from the
// main menu, the terminal's colours back. Returns the exit status.
int run_session();

// The three menus.
Screen home();
Screen stu_operate();
Screen cou_operate();

}  // namespace menus
