/*
 * Joins the titles kept with the records' columns into the header line of each file, tabs between
 * them.
 */
#include "resume/file_format.h"

#include "records/columns.h"

namespace resume {

namespace {
// The length is given because a lone char has no terminator to end the view.
constexpr std::string_view separator{&cell_separator, 1};
}  // namespace

std::string student_header() {
  return records::titles_of<records::student_info>(records::student_columns, separator);
}

std::string course_header() {
  return records::titles_of<records::course_info>(records::course_columns, separator) +
      cell_separator + std::string(records::people_title);
}

std::string select_header() {
  return std::string(records::selected_student_title) + cell_separator +
      std::string(records::selected_course_title);
}

}  // namespace resume
