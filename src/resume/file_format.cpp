#include "resume/file_format.h"

namespace resume {

namespace {

// The titles of the columns, separated by tabs.
template <std::size_t N>
std::string titles_of(const std::array<Field, N>& fields) {
  std::string out;
  for (const Field& f : fields) {
    if (!out.empty()) out += cell_separator;
    out += f.title;
  }
  return out;
}

}  // namespace

std::array<Field, 7> student_fields(records::student_info& s) {
  return {{
      {"学号", s.stu_ID},
      {"姓名", s.stu_name},
      {"性别", s.sex},
      {"年龄", s.age},
      {"系别", s.collage},
      {"班级", s.grade},
      {"联系方式", s.contact},
  }};
}

std::array<Field, 6> course_fields(records::course_info& c) {
  return {{
      {"代码", c.course_ID},
      {"名称", c.course_name},
      {"性质", c.property},
      {"总学时", c.period},
      {"学分", c.credit},
      {"开课学期", c.time},
  }};
}

Field selected_student(records::student_info& s) { return {"学号", s.stu_ID}; }
Field selected_course(records::course_info& c) { return {"课程号", c.course_ID}; }

// The titles come from the column lists above, so a header can never name
// other columns than the lines hold.
std::string student_header() {
  records::student_info any{};
  return titles_of(student_fields(any));
}

std::string course_header() {
  records::course_info any{};
  return titles_of(course_fields(any)) + cell_separator + std::string(people_title);
}

std::string select_header() {
  records::student_info s{};
  records::course_info c{};
  return std::string(selected_student(s).title) + cell_separator +
      std::string(selected_course(c).title);
}

}  // namespace resume
