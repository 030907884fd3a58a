// The text files of the records, described once from their columns
// (records/columns.h): the files' names, their header lines, how a line
// ends and how a record makes its line. The saves of the text stores, the
// entry's appends and the loader all use this one description, so the
// loader accepts exactly what the saves write; the database's schema is
// made from the same columns.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "records/columns.h"
#include "records/tables.h"

namespace records {

inline constexpr std::string_view student_file_name = "student.txt";
inline constexpr std::string_view course_file_name = "course.txt";
inline constexpr std::string_view select_file_name = "select.txt";

// Every line the program writes ends with CR LF; cells are split by tabs.
inline constexpr std::string_view line_end = "\r\n";
inline constexpr char cell_separator = '\t';

// The cells of the widest line of the files: a student line has a cell
// per column; a course line its text cells, an empty cell and the count
// of its selections; a selection line its two keys.
inline constexpr std::size_t most_cells =
    std::max({std::size(student_columns), std::size(course_columns) + 2, std::size_t{2}});

// The header lines, without their line end.
std::string student_header();
std::string course_header();
std::string select_header();

// The line of a record, with its line end, added to `out`: the text cells
// in column order, a tab between each two; a course's then two tabs and
// its count of selections.
void add_line(const student_info& s, std::string& out);
void add_line(const course_info& c, std::string& out);

// The file of one record table, as the text stores save it.
struct RecordFile {
  const char* name;                                              // one of the names above
  std::string header;                                            // without its line end
  int (*records)(const Tables& t);                               // how many lines follow the header
  void (*add_line)(const Tables& t, int pos, std::string& out);  // the record at pos
};

const RecordFile& student_file();
const RecordFile& course_file();

}  // namespace records
