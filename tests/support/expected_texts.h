// The screen texts that the unit and the end-to-end tests both expect, in
// one place, so that a transcript in one layer cannot drift from the same
// transcript in the other.
//
// Plain words are constexpr char arrays, which join std::string with `+`;
// texts built from pieces are std::string. The byte lengths that a text is
// documented with are checked on what the screens print, not here. A name
// ending in `_line` is the same words followed by the line break the screen
// prints after them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_ops.h"

namespace expected {

// --- The console ----------------------------------------------------------------

inline const std::string banner{console::banner};
inline const std::string cls{console::clear_sequence};
inline const std::string start{console::start_colours};
inline const std::string reset{console::reset_colours};
inline const std::string pause_prompt{console::pause_prompt};
// The pause as it shows when a key was given: its request, then a line break.
inline const std::string paused = pause_prompt + "\n";

// --- The menus ------------------------------------------------------------------

inline constexpr char answer_prompt[] =
    "\n                                                      "
    "\n                        请输入：";
inline const std::string home_menu = banner +
    "\n\n                        请选择你要进行的操作："
    "\n\n                             1.学生操作"
    "\n                             2.课程操作"
    "\n                             3.开始选课"
    "\n                             4.选课统计"
    "\n                             5.退出系统" +
    answer_prompt;
// The student and the course menus offer the same four choices.
inline constexpr char record_choices[] =
    "\n\n                             1.添加"
    "\n                             2.查询"
    "\n                             3.显示"
    "\n                             4.返回主页面";
inline const std::string student_menu = banner +
    "\n\n                 请选择你要对学生记录进行的操作：" + record_choices + answer_prompt;
inline const std::string course_menu = banner +
    "\n\n                 请选择你要对课程记录进行的操作：" + record_choices + answer_prompt;

// Leaving from the main menu: two clears, then the word. The whole program
// then gives the terminal its colours back.
inline const std::string bye = cls + cls + "BYE!";
inline const std::string bye_and_reset = bye + reset;

// --- Entry and the export files -------------------------------------------------

inline constexpr char entry_question[] = "\n录入成功，继续录入输入y，返回上一级请按任意键：";
inline constexpr char student_titles[] = "学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式";
inline const std::string student_titles_line = std::string(student_titles) + "\n";
inline constexpr char course_titles[] = "代码\t名称\t性质\t总学时\t学分\t开课学期";
inline const std::string course_titles_line = std::string(course_titles) + "\n";
inline constexpr char student_duplicate[] = "该学号已存在，请重新输入！";
inline const std::string student_duplicate_line = std::string(student_duplicate) + "\n";
inline constexpr char course_duplicate[] = "该课程号已存在，请重新输入！";
inline const std::string course_duplicate_line = std::string(course_duplicate) + "\n";
// Entry meets a table that has no free slot.
inline const std::string student_table_full_line = "学生记录已满（最多10条），无法继续录入！\n";
inline const std::string course_table_full_line = "课程记录已满（最多10条），无法继续录入！\n";
// A typed value longer than its field: the field's column title and the
// most bytes it holds.
inline std::string too_long(std::string_view title, std::size_t bytes) {
  return "\n" + std::string(title) + "过长（最多" + std::to_string(bytes) + "字节），请重新输入：";
}
// The entry screens cannot open their file at all.
inline constexpr char entry_open_failed[] = "打开文件失败！";
// A rewrite of the whole file cannot open it, or cannot write it.
inline constexpr char open_failed[] = "\n打开文件失败,无法保存至文件。";
inline const std::string open_failed_line = std::string(open_failed) + "\n";
inline constexpr char write_failed[] = "\n写入文件失败,无法保存至文件。";
inline const std::string write_failed_line = std::string(write_failed) + "\n";
// On standard error at the end of a resumed run whose files are behind.
inline const std::string changes_not_saved = "course-select: 有修改未能保存到文件中。\n";

// The first line of student.txt and of course.txt, with the DOS line end.
inline constexpr char student_file_header[] = "学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\r\n";
inline constexpr char course_file_header[] =
    "代码\t名称\t性质\t总学时\t学分\t开课学期\t选修人数\r\n";

// --- Lookups, the lists, edits and removals -------------------------------------

inline constexpr char student_search_menu[] =
    "\n请选择查询方式：\n  1.学号查询\n  2.姓名查询\n请选择：";
inline constexpr char course_search_menu[] =
    "\n请选择查询方式：\n  1.课程号查询\n  2.课程名查询\n请选择：";
inline constexpr char found[] = "查找成功!";
inline constexpr char student_id_lookup_prompt[] = "\n输入学生的学号:";
inline constexpr char student_name_lookup_prompt[] = "\n输入学生的姓名:";
inline constexpr char course_id_lookup_prompt[] = "\n输入课程号:";
inline constexpr char course_name_lookup_prompt[] = "\n输入课程名:";
// Not found by key: the words and a line break. Not found by name: the
// words alone, so the pause's request follows on the same line.
inline constexpr char no_such_student_id_line[] = "没有此学号！\n";
inline constexpr char no_such_student_name[] = "没有此姓名！";
inline constexpr char no_such_course_id_line[] = "没有此课程号！\n";
inline constexpr char no_such_course_name[] = "没有此课程名！";

inline constexpr char student_block_header[] = "\n\n\t学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式";
// Lookups and the list show a course with its number of selections; the
// edit screen shows the six fields that can be changed.
inline constexpr char course_block_header[] =
    "\n\n\t代码\t名称\t性质\t总学时\t学分\t开课学期\t选修人数";
inline constexpr char course_edit_block_header[] = "\n\n\t代码\t名称\t性质\t总学时\t学分\t开课学期";
// The rules under the column titles come in three widths.
inline const std::string rule_57 = "\n\t" + std::string(57, '-');
inline const std::string rule_61 = "\n\t" + std::string(61, '-');
inline const std::string rule_65 = "\n\t" + std::string(65, '-');

inline constexpr char nothing_entered[] = "\n还没有录入信息！";
inline const std::string nothing_entered_line = std::string(nothing_entered) + "\n";
inline constexpr char list_menu[] = "\n\t1.修改\n\t2.删除\n\t3.返回\n\n  选择要进行的操作：";
inline constexpr char student_key_prompt[] = "\n输入需要编辑的学生的学号：";
inline constexpr char course_key_prompt[] = "\n输入需要编辑的课程号：";
// The edit screen meets a key that another record has.
inline constexpr char student_key_in_use[] = "\n此学号已存在！重新输入学号：";
inline constexpr char course_key_in_use[] = "\n此课程号已存在，重新输入：";
// The edit and the removal screens meet a key that no record has.
inline constexpr char student_key_missing_line[] = "\n此学号不存在！\n";
inline constexpr char course_key_missing_line[] = "\n此课程号不存在！\n";
inline constexpr char before_change[] = "\n这是修改前的数据，请依次输入修改值：\n\t";
inline constexpr char done[] = "修改成功！";
inline const std::string done_line = std::string(done) + "\n";

// --- The selection screen -------------------------------------------------------

// Built from their layout: line breaks, a margin of 17 spaces, the words.
inline const std::string selection_margin(17, ' ');
inline const std::string student_prompt = "\n\n" + selection_margin + "请输入选课人学号：";
inline const std::string course_prompt = "\n\n" + selection_margin + "请输入选修课程号：";
inline const std::string no_student = "\n" + selection_margin + "不存在此学号\n";
inline const std::string no_course = "\n" + selection_margin + "不存在此课程号\n";
inline const std::string recorded = "\n" + selection_margin + "录入成功!\n";
inline const std::string selections_full =
    "\n\n" + selection_margin + "选课记录已满（最多10条），无法继续选课！\n";

// --- The statistics screen ------------------------------------------------------

// One selection as the statistics screen names it.
struct Shown {
  std::string stu_id, stu_name, cou_id, cou_name;
};

// How the statistics screen begins, up to the number of students.
inline const std::string statistics_opening =
    banner + "\n\n" + std::string(21, ' ') + "共有学生信息：";

// What the statistics screen prints before its pause, built from the
// layout of each piece.
inline std::string statistics(int students, int courses, const std::vector<Shown>& blocks) {
  auto spaces = [](int n) { return std::string(static_cast<std::size_t>(n), ' '); };
  const std::string margin = "\n" + spaces(21);
  std::string out = statistics_opening + std::to_string(students) + " 条" + margin +
      "共有课程信息：" + std::to_string(courses) + " 条";
  if (blocks.empty()) return out + "\n" + spaces(23) + "选课记录：0 条" + "\n\n" + spaces(21);
  out += "\n\n" + spaces(24) + "选课记录 " + std::to_string(blocks.size()) + " 条：";
  for (std::size_t n = 0; n < blocks.size(); ++n) {
    out += margin + std::string(16, '=');
    out += margin + "第" + std::to_string(n + 1) + "条";
    out += margin + "学生学号：" + blocks[n].stu_id;
    out += margin + "学生姓名：" + blocks[n].stu_name;
    out += margin + "课程号：" + blocks[n].cou_id;
    out += margin + "课程名：" + blocks[n].cou_name;
  }
  return out + "\n\n" + spaces(12);
}

// Two statistics screens written out in full, every space counted, as a
// check on the builder above.
inline const std::string statistics_of_empty_tables = banner +
    "\n\n                     共有学生信息：0 条"
    "\n                     共有课程信息：0 条"
    "\n                       选课记录：0 条"
    "\n\n                     ";
// Two students, two courses, and the second student's choice of the first
// course, S2 李四 and C1 数学.
inline const std::string statistics_of_one_selection = banner +
    "\n\n                     共有学生信息：2 条"
    "\n                     共有课程信息：2 条"
    "\n\n                        选课记录 1 条："
    "\n                     ================"
    "\n                     第1条"
    "\n                     学生学号：S2"
    "\n                     学生姓名：李四"
    "\n                     课程号：C1"
    "\n                     课程名：数学"
    "\n\n            ";

// --- The console's own messages --------------------------------------------------

// A typed line longer than 65,536 bytes is dropped with this text.
inline constexpr char line_too_long[] = "输入行过长（最多65536字节），该行已忽略。";

}  // namespace expected
