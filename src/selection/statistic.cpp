// How many students, courses and selections there are, and every selection
// with the number and name of its student and the code and name of its
// course, as they stand at those positions now.
#include <string_view>

#include "console/output.h"
#include "console/row.h"
#include "console/screen_ops.h"
#include "records/tables.h"
#include "selection/selection_screens.h"

namespace selection {

namespace {

using console::print;

constexpr std::string_view margin = "\n                     ";  // a line break and 21 spaces

// One selection's block: its number, its student's and its course's.
void add_selection(console::Row& block, const records::Tables& t, int n) {
  const records::select& s = t.sel[static_cast<std::size_t>(n)];
  const records::student_info& st = t.stu[s.s];
  const records::course_info& co = t.cou[s.c];
  block.add(margin).add("================").add(margin).add("第").add_number(n + 1).add("条");
  block.add(margin).add("学生学号：").add(st.stu_ID);
  block.add(margin).add("学生姓名：").add(st.stu_name);
  block.add(margin).add("课程号：").add(co.course_ID);
  block.add(margin).add("课程名：").add(co.course_name);
}

}  // namespace

screens::Screen statistic() {
  const records::Tables& t = records::tables();
  const int x = t.x();
  console::print_banner();
  print("\n");
  print(margin);
  print("共有学生信息：");
  console::print_number(t.i() + 1);
  print(" 条");
  print(margin);
  print("共有课程信息：");
  console::print_number(t.j() + 1);
  print(" 条");
  if (x == -1) {
    print("\n                       选课记录：0 条");
    print("\n");
    print(margin);
  } else {
    print("\n\n                        选课记录 ");
    console::print_number(x + 1);
    print(" 条：");
    // The blocks fill one buffer, printed whenever it is full.
    console::Row blocks;
    for (int n = 0; n <= x; ++n) add_selection(blocks, t, n);
    blocks.print();
    print("\n\n            ");
  }
  if (console::pause_screen() == console::Flow::input_ended) return screens::Screen::end_of_run;
  console::clear_screen();
  return screens::Screen::home;
}

}  // namespace selection
