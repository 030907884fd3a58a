#include "table_descriptions.h"

#include <algorithm>
#include <array>

#include "courses/course_screens.h"
#include "expected_records.h"
#include "expected_texts.h"
#include "filled_tables.h"
#include "records/tables.h"
#include "students/student_screens.h"

namespace expected {

namespace {

// N is deduced from the array, so one template serves the seven fields of a student and the six of
// a course.
template <std::size_t N>
Record record_of(const std::array<std::string, N>& r) {
  return Record(r.begin(), r.end());
}

// N cannot be deduced from a Record, so the caller names it: 7 for a student, 6 for a course.
template <std::size_t N>
std::array<std::string, N> array_of(const Record& r) {
  std::array<std::string, N> out;
  // EXPECT, not ASSERT, because an ASSERT macro returns without a value and so needs a void
  // function. The copy therefore still runs after a mismatch and has to cope with it.
  EXPECT_EQ(r.size(), N) << "a record of the wrong table";
  // The smaller size bounds the copy: six values for seven fields leave the last string empty, and
  // eight values lose the eighth, so neither array is overrun.
  std::copy_n(r.begin(), std::min(N, r.size()), out.begin());
  return out;
}

std::string tab_joined(const Record& r) {
  std::string out;
  // The tab goes before each field except the first, so {"A", "B"} gives "A\tB" and an empty
  // record gives an empty string.
  for (std::size_t f = 0; f < r.size(); ++f) out += (f > 0 ? "\t" : "") + r[f];
  return out;
}

// --- Students ---------------------------------------------------------------------

void put_student(const Record& r) { testing_support::put_student(array_of<7>(r)); }
Record student_at(int pos) { return record_of(testing_support::student_at(pos)); }
std::string student_file_line(const Record& r, int) { return tab_joined(r) + "\r\n"; }
std::string student_row(const Record& r, int) { return "\n\t" + tab_joined(r) + "\n"; }
std::string student_edit_row(const Record& r) { return "\n\t" + tab_joined(r) + "\n"; }
console::Flow renew_students(store::TextStore& files) { return students::renew_stu(files); }

// --- Courses ------------------------------------------------------------------------

void put_course(const Record& r) { testing_support::put_course(array_of<6>(r)); }
Record course_at(int pos) { return record_of(testing_support::course_at(pos)); }
// Two tabs before the number of selections, in the file and in the rows.
std::string course_file_line(const Record& r, int people) {
  return tab_joined(r) + "\t\t" + std::to_string(people) + "\r\n";
}
std::string course_row(const Record& r, int people) {
  return "\n\t" + tab_joined(r) + "\t\t" + std::to_string(people) + "\n";
}
std::string course_edit_row(const Record& r) { return "\n\t" + tab_joined(r) + "\n"; }
console::Flow renew_courses(store::TextStore& files) { return courses::renew_cou(files); }

}  // namespace

const Table& students() {
  using screens::Screen;
  static const Table t{
      .name = "Students",
      .titles = {"学号", "姓名", "性别", "年龄", "系别", "班级", "联系方式"},
      .widths = {8, 4, 8, 8, 8, 8, 8},
      .first = record_of(zhang),
      .second = record_of(li),
      .third = record_of(wang),
      .changed = {"2023020", "赵六", "女", "22", "化学", "四班", "1390002"},
      .just_fitting = {{"12345678", "Anna", "abcdefgh", "12345678", "四个汉字", "一二三四",
                        "8bytes!!"},
                       {"A1", "张三", "男", "1", "系", "班", "x"}},
      .too_long = {{0, {"123456789"}},
                   {1, {"张三丰"}},
                   {1, {"Annas"}},
                   {2, {"男男男男男"}},
                   {3, {"123456789"}},
                   {4, {"计算机科学"}},
                   {5, {"一二三四五"}},
                   {6, {"138000000"}}},

      .last = [] { return static_cast<int>(testing_support::tables().i()); },
      .put = put_student,
      .at = student_at,
      .named_by_student_side = true,

      .file_name = "student.txt",
      .file_header = student_file_header,
      .file_header_bytes = 40,
      .file_line = student_file_line,
      .renew = renew_students,

      .menu = Screen::stu_operate,
      .entry = Screen::input_stu,
      .search_mode = Screen::search_stu,
      .by_key = Screen::search_stu_id,
      .by_name = Screen::search_stu_name,
      .list = Screen::show_stu,
      .edit = Screen::edit_stu,
      .remove = Screen::delete_stu,

      .titles_line = student_titles_line,
      .titles_bytes = 38,
      .duplicate_line = student_duplicate_line,
      .duplicate_bytes = 26,
      .table_full_line = student_table_full_line,

      .search_menu = student_search_menu,
      .key_lookup_prompt = student_id_lookup_prompt,
      .name_lookup_prompt = student_name_lookup_prompt,
      .key_not_found = no_such_student_id_line,
      .name_not_found = no_such_student_name,

      .block_header = student_block_header,
      .block_header_bytes = 41,
      .list_rule = rule_57,
      .row = student_row,
      .edit_header = student_block_header,
      .edit_row = student_edit_row,

      .key_prompt = student_key_prompt,
      .key_in_use = student_key_in_use,
      .key_missing_line = student_key_missing_line,
  };
  return t;
}

const Table& courses() {
  using screens::Screen;
  static const Table t{
      .name = "Courses",
      .titles = {"代码", "名称", "性质", "总学时", "学分", "开课学期"},
      .widths = {8, 8, 8, 8, 8, 8},
      .first = record_of(math),
      .second = record_of(english),
      .third = record_of(art),
      .changed = {"EN202", "英语", "选修", "32", "2", "2025春"},
      .just_fitting = {{"ABCDEFGH", "计算机学", "数学ABCD", "12345678", "1234.567", "2024秋季"}},
      .too_long = {{0, {"ABCDEFGHI"}},
                   {1, {"计算机科学"}},               // five characters, ten bytes
                   {1, {"数学ABCDE", "数学ABCDEF"}},  // nine bytes, then ten
                   {2, {"专业必修课程"}},
                   {3, {"123456789"}},
                   {4, {"100000000"}},
                   {5, {"2024年春季"}}},

      .last = [] { return static_cast<int>(testing_support::tables().j()); },
      .put = put_course,
      .at = course_at,
      .named_by_student_side = false,

      .file_name = "course.txt",
      .file_header = course_file_header,
      .file_header_bytes = 46,
      .file_line = course_file_line,
      .renew = renew_courses,

      .menu = Screen::cou_operate,
      .entry = Screen::input_cou,
      .search_mode = Screen::search_cou,
      .by_key = Screen::search_cou_id,
      .by_name = Screen::search_cou_name,
      .list = Screen::show_cou,
      .edit = Screen::edit_cou,
      .remove = Screen::delete_cou,

      .titles_line = course_titles_line,
      .titles_bytes = 35,
      .duplicate_line = course_duplicate_line,
      .duplicate_bytes = 28,
      .table_full_line = course_table_full_line,

      .search_menu = course_search_menu,
      .key_lookup_prompt = course_id_lookup_prompt,
      .name_lookup_prompt = course_name_lookup_prompt,
      .key_not_found = no_such_course_id_line,
      .name_not_found = no_such_course_name,

      .block_header = course_block_header,
      .block_header_bytes = 47,
      .list_rule = rule_61,
      .row = course_row,
      .edit_header = course_edit_block_header,
      .edit_row = course_edit_row,

      .key_prompt = course_key_prompt,
      .key_in_use = course_key_in_use,
      .key_missing_line = course_key_missing_line,
  };
  return t;
}

}  // namespace expected
