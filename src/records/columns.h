// The columns of each kind of record, described once: a text column's
// title, its width by default, the member that holds it and its name in
// the database (ASCII, as SQL names are best kept). The export
// files' headers and lines, the loader, the entry titles, the list and
// edit headers and the checks of a value's width are all made from these
// descriptions.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "records/limits.h"
#include "records/record_types.h"
#include "records/text.h"

namespace records {

template <class Record>
struct Column {
  std::string_view title;
  int default_width;  // the most bytes of text without --width
  Text Record::*member;
  std::string_view name;  // the database column
};

// The text columns in record order: the key first, the name second.
inline constexpr Column<student_info> student_columns[] = {
    {"学号", 8, &student_info::stu_ID, "stu_ID"},
    {"姓名", 4, &student_info::stu_name, "stu_name"},
    {"性别", 8, &student_info::sex, "sex"},
    {"年龄", 8, &student_info::age, "age"},
    {"系别", 8, &student_info::collage, "collage"},
    {"班级", 8, &student_info::grade, "grade"},
    {"联系方式", 8, &student_info::contact, "contact"},
};
inline constexpr Column<course_info> course_columns[] = {
    {"代码", 8, &course_info::course_ID, "course_ID"},
    {"名称", 8, &course_info::course_name, "course_name"},
    {"性质", 8, &course_info::property, "property"},
    {"总学时", 8, &course_info::period, "period"},
    {"学分", 8, &course_info::credit, "credit"},
    {"开课学期", 8, &course_info::time, "time"},
};

// The database's table of each kind of record.
inline constexpr std::string_view student_table_name = "student";
inline constexpr std::string_view course_table_name = "course";
inline constexpr std::string_view selection_table_name = "selection";

inline constexpr int key_column = 0;
inline constexpr int name_column = 1;

// A course line and the course list end with the number of selections
// made of it, under this title.
inline constexpr std::string_view people_title = "选修人数";

// The two columns of a selection: its student's number and its course's
// code, each as wide as the key it names.
inline constexpr std::string_view selected_student_title = "学号";
inline constexpr std::string_view selected_course_title = "课程号";

// The most bytes a column holds under the limits.
template <class Record>
std::size_t width_of(const Column<Record>& column, const Limits& limits) {
  return static_cast<std::size_t>(limits.width ? *limits.width : column.default_width);
}

// The titles of the columns, separated by `separator`.
template <class Record>
std::string titles_of(std::span<const Column<Record>> columns, std::string_view separator) {
  std::string out;
  for (const Column<Record>& c : columns) {
    if (!out.empty()) out += separator;
    out += c.title;
  }
  return out;
}

}  // namespace records
