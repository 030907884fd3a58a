// The three files a resumed run starts from, as this program writes them:
// their names, their header lines, the columns of their record lines and
// the fields those columns fill. Reading and writing both take the format
// from here, so the loader accepts exactly what the saves produce.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "records/tables.h"

namespace resume {

inline constexpr std::string_view student_file_name = "student.txt";
inline constexpr std::string_view course_file_name = "course.txt";
inline constexpr std::string_view select_file_name = "select.txt";

// Every line the program writes ends with CR LF; cells are split by tabs.
inline constexpr std::string_view line_end = "\r\n";
inline constexpr char cell_separator = '\t';

// A text column: its title in the header and the record field it fills.
// The field's size, terminator included, bounds the cell's bytes.
struct Field {
  std::string_view title;
  std::span<char> storage;

  std::size_t max_bytes() const { return storage.size() - 1; }
};

// The text columns of a student line, in record order.
std::array<Field, 7> student_fields(records::student_info& s);

// The six text columns of a course line, in record order. The line goes
// on with an empty cell and the number of selections under this title.
std::array<Field, 6> course_fields(records::course_info& c);
inline constexpr std::string_view people_title = "选修人数";

// The two columns of a select.txt line: the student's number and the
// course's code, each as wide as the key it names.
Field selected_student(records::student_info& s);
Field selected_course(records::course_info& c);

// The header lines, without their line end.
std::string student_header();
std::string course_header();
std::string select_header();

}  // namespace resume
