// The three files a resumed run starts from, as this program writes them:
// their names and their header lines. Their columns are those of the
// records (records/columns.h), so the loader accepts exactly what the
// saves produce.
#pragma once

#include <string>
#include <string_view>

namespace resume {

inline constexpr std::string_view student_file_name = "student.txt";
inline constexpr std::string_view course_file_name = "course.txt";
inline constexpr std::string_view select_file_name = "select.txt";

// Every line the program writes ends with CR LF; cells are split by tabs.
inline constexpr std::string_view line_end = "\r\n";
inline constexpr char cell_separator = '\t';

// The header lines, without their line end.
std::string student_header();
std::string course_header();
std::string select_header();

}  // namespace resume
