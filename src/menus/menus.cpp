// The main menu and the student and course menus.
//
// A menu never discards input typed ahead: an answer typed on the line of an
// earlier answer is taken at once. A menu clears the screen right after its
// answer, whatever it is, so the next screen starts on an empty window. An
// answer that is not a number, or a number a sub-menu does not offer, shows
// the same menu again: a typo must never end a session and lose its tables.
#include <string_view>

#include "console/output.h"
#include "console/read.h"
#include "console/screen_ops.h"
#include "menus/menu_screens.h"

namespace menus {

namespace {

using screens::Screen;

constexpr std::string_view home_pieces =
    "\n\n                        请选择你要进行的操作："
    "\n\n                             1.学生操作"
    "\n                             2.课程操作"
    "\n                             3.开始选课"
    "\n                             4.选课统计"
    "\n                             5.退出系统";

constexpr std::string_view stu_title = "\n\n                 请选择你要对学生记录进行的操作：";
constexpr std::string_view cou_title = "\n\n                 请选择你要对课程记录进行的操作：";

constexpr std::string_view record_menu_choices =
    "\n\n                             1.添加"
    "\n                             2.查询"
    "\n                             3.显示"
    "\n                             4.返回主页面";

constexpr std::string_view answer_prompt =
    "\n                                                      "
    "\n                        请输入：";

// Prints a whole menu and reads its answer; the screen is cleared after
// any answer. Gives the number, or `not_a_number` after discarding the rest
// of the line it stood on, or `ended`.
console::NumberRead show_menu(std::string_view title, std::string_view choices = {}) {
  console::print_banner();
  console::print(title);
  console::print(choices);
  console::print(answer_prompt);
  console::NumberRead answer = console::read_number();
  if (answer.status == console::NumberRead::Status::ended) return answer;
  if (answer.status == console::NumberRead::Status::not_a_number) console::flush_input();
  console::clear_screen();
  return answer;
}

struct RecordMenu {
  std::string_view title;
  Screen self, add, search, show;
};

Screen record_menu(const RecordMenu& m) {
  console::NumberRead answer = show_menu(m.title, record_menu_choices);
  if (answer.status == console::NumberRead::Status::ended) return Screen::end_of_run;
  if (answer.status == console::NumberRead::Status::not_a_number) return m.self;
  switch (answer.value) {
    case 1: return m.add;
    case 2: return m.search;
    case 3: return m.show;
    case 4: return Screen::home;
    default: return m.self;
  }
}

}  // namespace

Screen home() {
  console::NumberRead answer = show_menu(home_pieces);
  if (answer.status == console::NumberRead::Status::ended) return Screen::end_of_run;
  if (answer.status == console::NumberRead::Status::not_a_number) return Screen::home;
  switch (answer.value) {
    case 1: return Screen::stu_operate;
    case 2: return Screen::cou_operate;
    case 3: return Screen::choose;
    case 4: return Screen::statistic;
    default:
      console::clear_screen();
      console::print_farewell("BYE!");
      return Screen::end_of_run;
  }
}

Screen stu_operate() {
  return record_menu(
      {stu_title, Screen::stu_operate, Screen::input_stu, Screen::search_stu, Screen::show_stu});
}

Screen cou_operate() {
  return record_menu(
      {cou_title, Screen::cou_operate, Screen::input_cou, Screen::search_cou, Screen::show_cou});
}

}  // namespace menus
