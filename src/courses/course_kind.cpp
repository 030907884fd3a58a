// The course table as the shared record screens see it: its fields, its
// file, its texts and its rules. A course also carries `people`, the number
// of selections made of it, which no one types.
#include "console/output.h"
#include "courses/course_screens.h"
#include "record_screens/display.h"
#include "record_screens/export_file.h"
#include "record_screens/fields.h"
#include "record_screens/kind.h"
#include "record_screens/shared_screens.h"
#include "records/table_ops.h"
#include "records/tables.h"

namespace courses {

namespace {

using record_screens::TextFields;
using records::cou;

TextFields fields_at(int pos) {
  records::course_info& c = cou[pos];
  return {{{
              {c.course_ID, "代码"},
              {c.course_name, "名称"},
              {c.property, "性质"},
              {c.period, "总学时"},
              {c.credit, "学分"},
              {c.time, "开课学期"},
          }},
          6};
}

// A new course has no selections, even in a slot that once held a course
// that had some.
void start_record(int pos) { cou[pos].people = 0; }

// The course moves down with its people.
void move_down_after(int pos) { records::remove_at(cou, records::j, pos); }

// Only a course that somebody has chosen has selections to remove.
bool may_have_selections(int pos) { return cou[pos].people != 0; }

// Two tabs stand before the count, in the file and on the screen.
std::string file_line(int pos) {
  return record_screens::tab_joined(fields_at(pos)) + "\t\t" + std::to_string(cou[pos].people);
}

void print_row(int pos) {
  console::Row row;
  record_screens::add_tab_joined(row.add("\n\t"), fields_at(pos));
  row.add("\t\t").add_number(cou[pos].people).add("\n").print();
}

// The edit screen shows the six text fields alone.
void print_six_columns(int pos) {
  console::Row row;
  record_screens::add_tab_joined(row.add("\n\t"), fields_at(pos));
  row.add("\n").print();
}

}  // namespace

const record_screens::Kind& kind() {
  static const record_screens::Kind k{
      .last = &records::j,
      .capacity = records::SIZE_COU,
      .fields_at = fields_at,
      .start_record = start_record,
      .move_down_after = move_down_after,
      .side = &records::select::c,
      .may_have_selections = may_have_selections,

      .file_name = "course.txt",
      .file_header = "代码\t名称\t性质\t总学时\t学分\t开课学期\t选修人数",
      .file_line = file_line,

      .menu = screens::Screen::cou_operate,
      .search_mode = screens::Screen::search_cou,
      .by_key = screens::Screen::search_cou_id,
      .by_name = screens::Screen::search_cou_name,
      .edit = screens::Screen::edit_cou,
      .remove = screens::Screen::delete_cou,
      .after_entry_open_failure = screens::Screen::cou_operate,

      .entry_titles = "代码\t名称\t性质\t总学时\t学分\t开课学期",
      .entry_duplicate = "该课程号已存在，请重新输入！",
      .entry_full = "课程记录已满（最多10条），无法继续录入！",

      .search_choices = "\n  1.课程号查询\n  2.课程名查询",
      .key_prompt = "\n输入课程号:",
      .name_prompt = "\n输入课程名:",
      .key_not_found = "没有此课程号！\n",
      .name_not_found = "没有此课程名！",

      .list_header = "\n\n\t代码\t名称\t性质\t总学时\t学分\t开课学期\t选修人数",
      .print_row = print_row,
      .list_rule = record_screens::rule_61,
      .edit_header = "\n\n\t代码\t名称\t性质\t总学时\t学分\t开课学期",
      .print_edit_row = print_six_columns,

      .edit_prompt = "\n输入需要编辑的课程号：",
      .edit_key_in_use = "\n此课程号已存在，重新输入：",
      .key_missing = "\n此课程号不存在！",
  };
  return k;
}

screens::Screen input_cou() { return record_screens::entry(kind()); }
screens::Screen search_cou() { return record_screens::search_mode(kind()); }
screens::Screen search_cou_id() { return record_screens::lookup_by_key(kind()); }
screens::Screen search_cou_name() { return record_screens::lookup_by_name(kind()); }
screens::Screen show_cou() { return record_screens::show_list(kind()); }
screens::Screen edit_cou() { return record_screens::edit_record(kind()); }
screens::Screen delete_cou() { return record_screens::remove_record(kind()); }

console::Flow renew_cou() { return record_screens::rewrite_export(kind()); }

}  // namespace courses
