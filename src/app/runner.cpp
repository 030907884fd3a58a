#include "app/runner.h"

#include "console/installed.h"
#include "console/output.h"
#include "console/screen_ops.h"
#include "courses/course_screens.h"
#include "menus/menu_screens.h"
#include "record_screens/text_store.h"
#include "selection/selection_screens.h"
#include "students/student_screens.h"

namespace app {

namespace {

using screens::Screen;

// Runs the screen s; those that change records are handed the store.
Screen run_procedure(Screen s, store::Store& records_store) {
  switch (s) {
    case Screen::home: return menus::home();
    case Screen::stu_operate: return menus::stu_operate();
    case Screen::cou_operate: return menus::cou_operate();
    case Screen::choose: return selection::choose(records_store);
    case Screen::statistic: return selection::statistic();
    case Screen::input_stu: return students::input_stu(records_store);
    case Screen::search_stu: return students::search_stu();
    case Screen::search_stu_id: return students::search_stu_id();
    case Screen::search_stu_name: return students::search_stu_name();
    case Screen::show_stu: return students::show_stu();
    case Screen::edit_stu: return students::edit_stu(records_store);
    case Screen::delete_stu: return students::delete_stu(records_store);
    case Screen::input_cou: return courses::input_cou(records_store);
    case Screen::search_cou: return courses::search_cou();
    case Screen::search_cou_id: return courses::search_cou_id();
    case Screen::search_cou_name: return courses::search_cou_name();
    case Screen::show_cou: return courses::show_cou();
    case Screen::edit_cou: return courses::edit_cou(records_store);
    case Screen::delete_cou: return courses::delete_cou(records_store);
    case Screen::end_of_run: break;
  }
  return Screen::end_of_run;
}

}  // namespace

record_screens::TextStore text_store() {
  return record_screens::TextStore();
}

Screen run_one_screen(Screen s, store::Store& records_store) {
  return run_procedure(s, records_store);
}

Screen run_one_screen(Screen s) {
  record_screens::TextStore files = text_store();
  return run_one_screen(s, files);
}

void run_screens(Screen first, store::Store& records_store, AfterScreen after_each) {
  for (Screen s = first; s != Screen::end_of_run;) {
    s = run_one_screen(s, records_store);
    if (after_each) after_each(s);
  }
}

void run_screens(Screen first, AfterScreen after_each) {
  record_screens::TextStore files = text_store();
  run_screens(first, files, after_each);
}

int run_session(store::Store& records_store, std::string_view opening) {
  console::set_start_colours();
  if (!opening.empty()) console::print_line(opening);
  run_screens(Screen::home, records_store);
  console::restore_colours();
  console::current().finish();
  return console::current().exit_status();
}

}  // namespace app
