// Recording that a student takes a course. The selection names both by
// position; the course's count rises with it. No file is rewritten, so the
// count in course.txt catches up only at the next course rewrite.
#include <optional>

#include "console/output.h"
#include "console/read.h"
#include "console/screen_ops.h"
#include "courses/course_screens.h"
#include "record_screens/kind.h"
#include "records/tables.h"
#include "selection/selection_screens.h"
#include "students/student_screens.h"

namespace selection {

namespace {

using menus::Screen;

constexpr std::string_view table_full =
    "\n\n                 选课记录已满（最多10条），无法继续选课！";
constexpr std::string_view student_prompt = "\n\n                 请输入选课人学号：";
constexpr std::string_view course_prompt = "\n\n                 请输入选修课程号：";
constexpr std::string_view no_student = "\n                 不存在此学号";
constexpr std::string_view no_course = "\n                 不存在此课程号";
constexpr std::string_view recorded = "\n                 录入成功!";

// Discards what was typed before, then reads the key of a record of `k`,
// compared whole: its position, -1 when no record has it, or nothing when
// input ended.
std::optional<int> ask_key(const record_screens::Kind& k, std::string_view prompt) {
  console::print(prompt);
  console::flush_input();
  std::optional<std::string> key = console::read_word();
  if (!key) return std::nullopt;
  return record_screens::find_in(k, record_screens::key_field, *key, *k.last);
}

// The message, a pause to read it, and back to the main menu.
Screen finish(std::string_view message) {
  console::print_line(message);
  if (!console::pause_screen()) return Screen::end_of_run;
  console::clear_screen();
  return Screen::home;
}

}  // namespace

Screen choose() {
  using records::x;
  console::print_banner();
  if (x + 1 >= records::SIZE_SEL) return finish(table_full);

  std::optional<int> student = ask_key(students::kind(), student_prompt);
  if (!student) return Screen::end_of_run;
  if (*student < 0) return finish(no_student);

  // The selection is taken before the course is asked for, and given back
  // if the course is not there.
  x += 1;
  records::sel[x].s = *student;

  std::optional<int> course = ask_key(courses::kind(), course_prompt);
  if (!course || *course < 0) x -= 1;
  if (!course) return Screen::end_of_run;
  if (*course < 0) return finish(no_course);

  records::sel[x].c = *course;
  records::cou[*course].people += 1;
  return finish(recorded);
}

}  // namespace selection
