#include "records/file_format.h"

namespace records {

namespace {

constexpr std::string_view separator{&cell_separator, 1};

template <class Record>
void add_cells(const Record& r, std::span<const Column<Record>> columns, std::string& out) {
  bool first = true;
  for (const Column<Record>& c : columns) {
    if (!first) out += cell_separator;
    out += r.*(c.member);
    first = false;
  }
}

}  // namespace

std::string student_header() { return titles_of<student_info>(student_columns, separator); }

std::string course_header() {
  return titles_of<course_info>(course_columns, separator) + cell_separator +
      std::string(people_title);
}

std::string select_header() {
  return std::string(selected_student_title) + cell_separator + std::string(selected_course_title);
}

void add_line(const student_info& s, std::string& out) {
  add_cells<student_info>(s, student_columns, out);
  out += line_end;
}

void add_line(const course_info& c, std::string& out) {
  add_cells<course_info>(c, course_columns, out);
  out += cell_separator;
  out += cell_separator;
  out += std::to_string(c.people);
  out += line_end;
}

const RecordFile& student_file() {
  static const RecordFile file{
      student_file_name.data(), student_header(), [](const Tables& t) { return t.stu.size(); },
      [](const Tables& t, int pos, std::string& out) { add_line(t.stu[pos], out); }};
  return file;
}

const RecordFile& course_file() {
  static const RecordFile file{
      course_file_name.data(), course_header(), [](const Tables& t) { return t.cou.size(); },
      [](const Tables& t, int pos, std::string& out) { add_line(t.cou[pos], out); }};
  return file;
}

}  // namespace records
