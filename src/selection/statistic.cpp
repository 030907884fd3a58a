// How many students, courses and selections there are, and every selection
// with the number and name of its student and the code and name of its
// course, as they stand at those positions now.
#include <string>

#include "console/output.h"
#include "console/screen_ops.h"
#include "records/tables.h"
#include "records/text_field.h"
#include "selection/selection_screens.h"

namespace selection {

namespace {

const std::string margin = "\n                     ";  // a line break and 21 spaces

std::string selection_block(int n) {
  const records::select& s = records::sel[n];
  const records::student_info& st = records::stu[s.s];
  const records::course_info& co = records::cou[s.c];
  std::string b = margin + "================";
  b += margin + "第" + std::to_string(n + 1) + "条";
  b += margin + "学生学号：" + std::string(records::text_of(st.stu_ID));
  b += margin + "学生姓名：" + std::string(records::text_of(st.stu_name));
  b += margin + "课程号：" + std::string(records::text_of(co.course_ID));
  b += margin + "课程名：" + std::string(records::text_of(co.course_name));
  return b;
}

}  // namespace

menus::Screen statistic() {
  using records::x;
  console::print_banner();
  console::print("\n" + margin + "共有学生信息：" + std::to_string(records::i + 1) + " 条");
  console::print(margin + "共有课程信息：" + std::to_string(records::j + 1) + " 条");
  if (x == -1) {
    console::print("\n                       选课记录：0 条");
    console::print("\n" + margin);
  } else {
    console::print("\n\n                        选课记录 " + std::to_string(x + 1) + " 条：");
    for (int n = 0; n <= x; ++n) console::print(selection_block(n));
    console::print("\n\n            ");
  }
  if (!console::pause_screen()) return menus::Screen::end_of_run;
  console::clear_screen();
  return menus::Screen::home;
}

}  // namespace selection
