// Records as the tests type them and expect them back: on a line of input,
// as a row of a display block, and as a line of an export file. One
// definition for the unit and the end-to-end tests, so the two layers
// cannot drift apart.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "expected_texts.h"

namespace expected {

using Student = std::array<std::string, 7>;
using Course = std::array<std::string, 6>;

inline const Student zhang = {"2023001", "张三", "男", "19", "计算机", "一班", "1380001"};
inline const Student li = {"2023002", "李四", "女", "20", "数学", "二班", "1380002"};
inline const Student wang = {"2023003", "王五", "男", "21", "物理", "三班", "1380003"};

inline const Course math = {"MA101", "高等数学", "必修", "64", "4", "2024春"};
inline const Course english = {"EN201", "大学英语", "必修", "48", "3", "2024秋"};
inline const Course art = {"AR301", "美术鉴赏", "选修", "32", "2", "2025春"};

// Short keys for whole sessions of choosing and removing.
inline const Student s1_zhang = {"S1", "张三", "男", "19", "计算机", "一班", "1001"};
inline const Student s2_li = {"S2", "李四", "女", "20", "数学系", "二班", "1002"};
inline const Student s3_wang = {"S3", "王五", "男", "21", "物理系", "三班", "1003"};
inline const Course c1_math = {"C1", "数学", "必修", "64", "4", "秋"};
inline const Course c2_english = {"C2", "英语", "必修", "48", "3", "春"};
inline const Course c3_physics = {"C3", "物理", "选修", "32", "2", "秋"};

// The fields one after the other, `sep` between them.
template <std::size_t N>
std::string joined(const std::array<std::string, N>& r, char sep) {
  std::string out;
  for (std::size_t f = 0; f < N; ++f) {
    if (f > 0) out += sep;
    out += r[f];
  }
  return out;
}

// The values as the user types them: one line, blanks between them.
template <std::size_t N>
std::string typed(const std::array<std::string, N>& r) {
  return joined(r, ' ') + "\n";
}

// --- Students -------------------------------------------------------------------

inline std::string tabbed(const Student& s) { return joined(s, '\t'); }
// The student's line in student.txt.
inline std::string file_line(const Student& s) { return tabbed(s) + "\r\n"; }
// The student's row in the display block.
inline std::string row(const Student& s) { return "\n\t" + tabbed(s) + "\n"; }

inline std::string file_of(const std::vector<Student>& students) {
  std::string out = student_file_header;
  for (const Student& s : students) out += file_line(s);
  return out;
}

// The list screen of these students, up to its question.
inline std::string list_of(const std::vector<Student>& students) {
  std::string out = cls + student_block_header + rule_57;
  for (const Student& s : students) out += row(s);
  return out + list_menu;
}

// --- Courses --------------------------------------------------------------------

// The seven-column row, with the number of selections after two tabs.
inline std::string row7(const Course& c, int people) {
  return "\n\t" + joined(c, '\t') + "\t\t" + std::to_string(people) + "\n";
}
// The six-column row of the edit screen.
inline std::string row6(const Course& c) { return "\n\t" + joined(c, '\t') + "\n"; }

// The course's line in course.txt, with its number of selections.
inline std::string file_line(const Course& c, int people) {
  return joined(c, '\t') + "\t\t" + std::to_string(people) + "\r\n";
}

inline std::string file_of(const std::vector<std::pair<Course, int>>& lines) {
  std::string out = course_file_header;
  for (const auto& [c, people] : lines) out += file_line(c, people);
  return out;
}

// --- Selections -------------------------------------------------------------------

// A selection as the statistics screen names it.
inline Shown shown(const Student& s, const Course& c) { return {s[0], s[1], c[0], c[1]}; }

}  // namespace expected
