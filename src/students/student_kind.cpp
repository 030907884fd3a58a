// The student table as the shared record screens see it: its fields, its
// file, its texts and its rules.
#include "console/output.h"
#include "record_screens/display.h"
#include "record_screens/export_file.h"
#include "record_screens/fields.h"
#include "record_screens/kind.h"
#include "record_screens/shared_screens.h"
#include "records/table_ops.h"
#include "records/tables.h"
#include "students/student_screens.h"

namespace students {

namespace {

using record_screens::TextFields;
using records::stu;

TextFields fields_at(int pos) {
  records::student_info& s = stu[pos];
  return {{{
              {s.stu_ID, "学号"},
              {s.stu_name, "姓名"},
              {s.sex, "性别"},
              {s.age, "年龄"},
              {s.collage, "系别"},
              {s.grade, "班级"},
              {s.contact, "联系方式"},
          }},
          7};
}

// A new student is nothing but its seven typed words.
void start_record(int) {}

void move_down_after(int pos) { records::remove_at(stu, records::i, pos); }

// A student's selections are always searched for.
bool may_have_selections(int) { return true; }

std::string file_line(int pos) { return record_screens::tab_joined(fields_at(pos)); }

void print_row(int pos) {
  console::Row row;
  record_screens::add_tab_joined(row.add("\n\t"), fields_at(pos));
  row.add("\n").print();
}

}  // namespace

const record_screens::Kind& kind() {
  static const record_screens::Kind k{
      .last = &records::i,
      .capacity = records::SIZE_STU,
      .fields_at = fields_at,
      .start_record = start_record,
      .move_down_after = move_down_after,
      .side = &records::select::s,
      .may_have_selections = may_have_selections,

      .file_name = "student.txt",
      .file_header = "学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式",
      .file_line = file_line,

      .menu = screens::Screen::stu_operate,
      .search_mode = screens::Screen::search_stu,
      .by_key = screens::Screen::search_stu_id,
      .by_name = screens::Screen::search_stu_name,
      .edit = screens::Screen::edit_stu,
      .remove = screens::Screen::delete_stu,
      .after_entry_open_failure = screens::Screen::home,

      .entry_titles = "学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式",
      .entry_duplicate = "该学号已存在，请重新输入！",
      .entry_full = "学生记录已满（最多10条），无法继续录入！",

      .search_choices = "\n  1.学号查询\n  2.姓名查询",
      .key_prompt = "\n输入学生的学号:",
      .name_prompt = "\n输入学生的姓名:",
      .key_not_found = "没有此学号！\n",
      .name_not_found = "没有此姓名！",

      .list_header = "\n\n\t学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式",
      .print_row = print_row,
      .list_rule = record_screens::rule_57,
      .edit_header = "\n\n\t学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式",
      .print_edit_row = print_row,

      .edit_prompt = "\n输入需要编辑的学生的学号：",
      .edit_key_in_use = "\n此学号已存在！重新输入学号：",
      .key_missing = "\n此学号不存在！",
  };
  return k;
}

screens::Screen input_stu() { return record_screens::entry(kind()); }
screens::Screen search_stu() { return record_screens::search_mode(kind()); }
screens::Screen search_stu_id() { return record_screens::lookup_by_key(kind()); }
screens::Screen search_stu_name() { return record_screens::lookup_by_name(kind()); }
screens::Screen show_stu() { return record_screens::show_list(kind()); }
screens::Screen edit_stu() { return record_screens::edit_record(kind()); }
screens::Screen delete_stu() { return record_screens::remove_record(kind()); }

console::Flow renew_stu() { return record_screens::rewrite_export(kind()); }

}  // namespace students
