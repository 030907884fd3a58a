// The course table as the shared record screens see it: its fields, its
// file, its texts and its rules. A course also carries `people`, the number
// of selections made of it, which no one types.
#include "console/output.h"
#include "courses/course_screens.h"
#include "record_screens/display.h"
#include "record_screens/kind.h"
#include "record_screens/shared_screens.h"
#include "record_screens/table_access.h"
#include "records/columns.h"
#include "records/file_format.h"
#include "records/tables.h"
#include "store/text_store.h"

namespace courses {

namespace {

struct CourseTable {
  using Record = records::course_info;
  static std::span<const records::Column<Record>> columns() { return records::course_columns; }
  template <class Tables>
  static auto& of(Tables& t) {
    return t.cou;
  }
};
using Access = record_screens::TableAccess<CourseTable>;

// Two tabs stand before the count, as in the file.
void print_row(const records::Tables& t, int pos) {
  Access::print_row(t, pos, "\t\t" + std::to_string(t.cou[pos].people));
}

const std::string titles = records::titles_of(CourseTable::columns(), "\t");
const std::string list_header = "\n\n\t" + records::course_header();
const std::string edit_header = "\n\n\t" + titles;

}  // namespace

const record_screens::Kind& kind() {
  static const record_screens::Kind k{
      .table = store::Table::courses,
      .count = Access::count,
      .columns = Access::columns,
      .text_at = Access::text_at,
      .find_key = Access::find_key,
      .append = Access::append,
      .replace = Access::replace,
      .remove = records::remove_course,

      .menu = screens::Screen::cou_operate,
      .search_mode = screens::Screen::search_cou,
      .by_key = screens::Screen::search_cou_id,
      .by_name = screens::Screen::search_cou_name,
      .edit = screens::Screen::edit_cou,
      .remove_screen = screens::Screen::delete_cou,
      .after_entry_open_failure = screens::Screen::cou_operate,

      .entry_titles = titles,
      .entry_duplicate = "该课程号已存在，请重新输入！",
      .records_of = "课程",

      .search_choices = "\n  1.课程号查询\n  2.课程名查询",
      .key_prompt = "\n输入课程号:",
      .name_prompt = "\n输入课程名:",
      .key_not_found = "没有此课程号！\n",
      .name_not_found = "没有此课程名！",

      .list_header = list_header,
      .print_row = print_row,
      .list_rule = record_screens::rule_61,
      .edit_header = edit_header,
      .print_edit_row = Access::print_text_row,  // the six text fields alone

      .edit_prompt = "\n输入需要编辑的课程号：",
      .edit_key_in_use = "\n此课程号已存在，重新输入：",
      .key_missing = "\n此课程号不存在！",
  };
  return k;
}

screens::Screen input_cou(records::Tables& t, store::Store& records_store) {
  return record_screens::entry(kind(), t, records_store);
}
screens::Screen search_cou() { return record_screens::search_mode(kind()); }
screens::Screen search_cou_id(const records::Tables& t) {
  return record_screens::lookup_by_key(kind(), t);
}
screens::Screen search_cou_name(const records::Tables& t) {
  return record_screens::lookup_by_name(kind(), t);
}
screens::Screen show_cou(const records::Tables& t) { return record_screens::show_list(kind(), t); }
screens::Screen edit_cou(records::Tables& t, store::Store& records_store) {
  return record_screens::edit_record(kind(), t, records_store);
}
screens::Screen delete_cou(records::Tables& t, store::Store& records_store) {
  return record_screens::remove_record(kind(), t, records_store);
}

console::Flow renew_cou(store::TextStore& files) { return files.rewrite(store::Table::courses); }

}  // namespace courses
