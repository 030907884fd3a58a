// Recording that a student takes a course. The selection names both by
// position; the course's count rises with it. course.txt is not rewritten,
// so its count catches up only at the next course rewrite; a resumed run
// adds the selection to select.txt.
#include "console/output.h"
#include "console/read.h"
#include "console/screen_ops.h"
#include "courses/course_screens.h"
#include "record_screens/fields.h"
#include "records/tables.h"
#include "selection/selection_screens.h"
#include "students/student_screens.h"

namespace selection {

namespace {

using screens::Screen;

constexpr std::string_view student_prompt = "\n\n                 请输入选课人学号：";
constexpr std::string_view course_prompt = "\n\n                 请输入选修课程号：";
constexpr std::string_view no_student = "\n                 不存在此学号";
constexpr std::string_view no_course = "\n                 不存在此课程号";
constexpr std::string_view recorded = "\n                 录入成功!";

// Discards what was typed before, then reads the key of a record of `k`.
record_screens::KeyAnswer ask_key(const record_screens::Kind& k, const records::Tables& t,
                                  std::string_view prompt) {
  console::print(prompt);
  console::flush_input();
  return record_screens::read_key(k, t);
}

// The message, a pause to read it, and back to the main menu.
Screen finish(std::string_view message) {
  console::print_line(message);
  if (console::pause_screen() == console::Flow::input_ended) return Screen::end_of_run;
  console::clear_screen();
  return Screen::home;
}

// "选课记录已满（最多N条），无法继续选课！" for the capacity in force.
std::string table_full(int capacity) {
  return "\n\n                 选课记录已满（最多" + std::to_string(capacity) +
      "条），无法继续选课！";
}

}  // namespace

Screen choose(records::Tables& t, store::Store& records_store) {
  using Status = record_screens::KeyAnswer::Status;
  console::print_banner();
  if (t.x() + 1 >= t.limits.capacity) return finish(table_full(t.limits.capacity));

  record_screens::KeyAnswer student = ask_key(students::kind(), t, student_prompt);
  if (student.status == Status::ended) return Screen::end_of_run;
  if (student.status == Status::missing) return finish(no_student);

  record_screens::KeyAnswer course = ask_key(courses::kind(), t, course_prompt);
  if (course.status == Status::ended) return Screen::end_of_run;
  if (course.status == Status::missing) return finish(no_course);

  const int s = student.position, c = course.position;
  // Copies: a database store brings the tables up to date first, which may
  // move the records.
  const std::string student_key(t.stu.key_at(s)), course_key(t.cou.key_at(c));
  store::Told told =
      records_store.choose(student_key, course_key, [&] { records::add_selection(t, s, c); });
  // What another run removed or filled meanwhile is told as if it had
  // been so before.
  switch (told.conflict) {
    case store::Conflict::student_missing: return finish(no_student);
    case store::Conflict::course_missing: return finish(no_course);
    case store::Conflict::table_full: return finish(table_full(t.limits.capacity));
    default: break;
  }
  if (told.flow == console::Flow::input_ended) return Screen::end_of_run;
  if (told.change == store::Change::not_made) {
    console::clear_screen();  // the failure has been shown, with its pause
    return Screen::home;
  }
  return finish(recorded);
}

}  // namespace selection
