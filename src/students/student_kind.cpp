// The student table as the shared record screens see it: its fields, its
// file, its texts and its rules.
#include "console/output.h"
#include "record_screens/display.h"
#include "record_screens/kind.h"
#include "record_screens/shared_screens.h"
#include "record_screens/table_access.h"
#include "records/columns.h"
#include "records/file_format.h"
#include "records/tables.h"
#include "store/text_store.h"
#include "students/student_screens.h"

namespace students {

namespace {

struct StudentTable {
  using Record = records::student_info;
  static std::span<const records::Column<Record>> columns() { return records::student_columns; }
  template <class Tables>
  static auto& of(Tables& t) {
    return t.stu;
  }
};
using Access = record_screens::TableAccess<StudentTable>;

const std::string titles = records::titles_of(StudentTable::columns(), "\t");
// Must stay below titles: objects of one file are initialised in the order they are defined, and
// this one reads titles.
const std::string block_header = "\n\n\t" + titles;

}  // namespace

const record_screens::Kind& kind() {
  static const record_screens::Kind k{
      .table = store::Table::students,
      .count = Access::count,
      .columns = Access::columns,
      .text_at = Access::text_at,
      .find_key = Access::find_key,
      .append = Access::append,
      .replace = Access::replace,
      .remove = records::remove_student,

      .menu = screens::Screen::stu_operate,
      .search_mode = screens::Screen::search_stu,
      .by_key = screens::Screen::search_stu_id,
      .by_name = screens::Screen::search_stu_name,
      .edit = screens::Screen::edit_stu,
      .remove_screen = screens::Screen::delete_stu,
      .after_entry_open_failure = screens::Screen::home,

      .entry_titles = titles,
      .entry_duplicate = "该学号已存在，请重新输入！",
      .records_of = "学生",

      .search_choices = "\n  1.学号查询\n  2.姓名查询",
      .key_prompt = "\n输入学生的学号:",
      .name_prompt = "\n输入学生的姓名:",
      .key_not_found = "没有此学号！\n",
      .name_not_found = "没有此姓名！",

      .list_header = block_header,
      .print_row = Access::print_text_row,
      .list_rule = record_screens::rule_57,
      .edit_header = block_header,
      .print_edit_row = Access::print_text_row,

      .edit_prompt = "\n输入需要编辑的学生的学号：",
      .edit_key_in_use = "\n此学号已存在！重新输入学号：",
      .key_missing = "\n此学号不存在！",
  };
  return k;
}

screens::Screen input_stu(records::Tables& t, store::Store& records_store) {
  return record_screens::entry(kind(), t, records_store);
}
screens::Screen search_stu() { return record_screens::search_mode(kind()); }
screens::Screen search_stu_id(const records::Tables& t) {
  return record_screens::lookup_by_key(kind(), t);
}
screens::Screen search_stu_name(const records::Tables& t) {
  return record_screens::lookup_by_name(kind(), t);
}
screens::Screen show_stu(const records::Tables& t) { return record_screens::show_list(kind(), t); }
screens::Screen edit_stu(records::Tables& t, store::Store& records_store) {
  return record_screens::edit_record(kind(), t, records_store);
}
screens::Screen delete_stu(records::Tables& t, store::Store& records_store) {
  return record_screens::remove_record(kind(), t, records_store);
}

console::Flow renew_stu(store::TextStore& files) { return files.rewrite(store::Table::students); }

}  // namespace students
