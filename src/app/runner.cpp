#include "app/runner.h"

#include "console/installed.h"
#include "console/output.h"
#include "console/screen_ops.h"
#include "courses/course_screens.h"
#include "menus/menu_screens.h"
#include "selection/selection_screens.h"
#include "students/student_screens.h"

namespace app {

namespace {

using screens::Screen;

// Runs the screen s; those that read records are handed the tables, and
// those that change them the store as well.
Screen run_procedure(Screen s, records::Tables& t, store::Store& records_store) {
  switch (s) {
    case Screen::home: return menus::home();
    case Screen::stu_operate: return menus::stu_operate();
    case Screen::cou_operate: return menus::cou_operate();
    case Screen::choose: return selection::choose(t, records_store);
    case Screen::statistic: return selection::statistic(t);
    case Screen::input_stu: return students::input_stu(t, records_store);
    case Screen::search_stu: return students::search_stu();
    case Screen::search_stu_id: return students::search_stu_id(t);
    case Screen::search_stu_name: return students::search_stu_name(t);
    case Screen::show_stu: return students::show_stu(t);
    case Screen::edit_stu: return students::edit_stu(t, records_store);
    case Screen::delete_stu: return students::delete_stu(t, records_store);
    case Screen::input_cou: return courses::input_cou(t, records_store);
    case Screen::search_cou: return courses::search_cou();
    case Screen::search_cou_id: return courses::search_cou_id(t);
    case Screen::search_cou_name: return courses::search_cou_name(t);
    case Screen::show_cou: return courses::show_cou(t);
    case Screen::edit_cou: return courses::edit_cou(t, records_store);
    case Screen::delete_cou: return courses::delete_cou(t, records_store);
    case Screen::end_of_run: break;
  }
  return Screen::end_of_run;
}

}  // namespace

Screen run_one_screen(Screen s, records::Tables& tables, store::Store& records_store) {
  // What other runs committed is in the tables before the screen reads
  // them; a list or the statistics then show the records as they stood
  // when the screen began.
  for (const std::string& line : records_store.look()) console::print_line(line);
  return run_procedure(s, tables, records_store);
}

void run_screens(Screen first, records::Tables& tables, store::Store& records_store,
                 AfterScreen after_each) {
  for (Screen s = first; s != Screen::end_of_run;) {
    s = run_one_screen(s, tables, records_store);
    if (after_each) after_each(s);
  }
}

int run_session(records::Tables& tables, store::Store& records_store, std::string_view opening) {
  console::set_start_colours();
  if (!opening.empty()) console::print_line(opening);
  run_screens(Screen::home, tables, records_store);
  console::restore_colours();
  console::current().finish();
  return console::current().exit_status();
}

}  // namespace app
