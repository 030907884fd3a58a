// How many students, courses and selections there are, and every selection
// with the number and name of its student and the code and name of its
// course, as they stand at those positions now.
#include <span>
#include <string_view>

#include "console/output.h"
#include "console/screen_ops.h"
#include "records/tables.h"
#include "records/text_field.h"
#include "selection/selection_screens.h"

namespace selection {

namespace {

using console::print;

constexpr std::string_view margin = "\n                     ";  // a line break and 21 spaces

void print_text(std::string_view label, std::span<const char> field) {
  print(margin);
  print(label);
  print(records::text_of(field));
}

void print_selection(int n) {
  const records::select& s = records::sel[n];
  const records::student_info& st = records::stu[s.s];
  const records::course_info& co = records::cou[s.c];
  print(margin);
  print("================");
  print(margin);
  print("第");
  console::print_number(n + 1);
  print("条");
  print_text("学生学号：", st.stu_ID);
  print_text("学生姓名：", st.stu_name);
  print_text("课程号：", co.course_ID);
  print_text("课程名：", co.course_name);
}

}  // namespace

screens::Screen statistic() {
  using records::x;
  console::print_banner();
  print("\n");
  print(margin);
  print("共有学生信息：");
  console::print_number(records::i + 1);
  print(" 条");
  print(margin);
  print("共有课程信息：");
  console::print_number(records::j + 1);
  print(" 条");
  if (x == -1) {
    print("\n                       选课记录：0 条");
    print("\n");
    print(margin);
  } else {
    print("\n\n                        选课记录 ");
    console::print_number(x + 1);
    print(" 条：");
    for (int n = 0; n <= x; ++n) print_selection(n);
    print("\n\n            ");
  }
  if (console::pause_screen() == console::Flow::input_ended) return screens::Screen::end_of_run;
  console::clear_screen();
  return screens::Screen::home;
}

}  // namespace selection
