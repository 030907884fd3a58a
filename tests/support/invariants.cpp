#include "invariants.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>

#include "courses/course_screens.h"
#include "record_screens/fields.h"
#include "record_screens/kind.h"
#include "records/tables.h"
#include "records/text_field.h"
#include "students/student_screens.h"

namespace testing_support {

namespace {

using records::cou;
using records::sel;
using records::stu;

bool terminated(std::span<const char> field) {
  return std::memchr(field.data(), '\0', field.size()) != nullptr;
}

std::string read_file(const char* name, bool& exists) {
  std::ifstream in(name, std::ios::binary);
  exists = static_cast<bool>(in);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file a table should leave: header and lines, CR LF each. With
// `text_only`, a course line stops before the count, which may lag.
std::string expected_file(const record_screens::Kind& k) {
  std::string out = std::string(k.file_header) + "\r\n";
  for (int p = 0; p <= *k.last; ++p) out += k.file_line(p) + "\r\n";
  return out;
}

// course.txt with the count column cut off every record line.
std::string without_counts(const std::string& file) {
  std::string out;
  std::size_t start = 0;
  bool header = true;
  while (start < file.size()) {
    std::size_t end = file.find("\r\n", start);
    if (end == std::string::npos) end = file.size();
    std::string line = file.substr(start, end - start);
    if (!header) line = line.substr(0, line.rfind("\t\t"));
    out += line + "\r\n";
    header = false;
    start = end + 2;
  }
  return out;
}

void check_keys_unique(const record_screens::Kind& k, const char* what,
                       std::vector<std::string>& broken) {
  std::set<std::string_view> keys;
  for (int p = 0; p <= *k.last; ++p)
    if (!keys.insert(record_screens::text_at(k, p, record_screens::key_field)).second)
      broken.push_back(std::string("two ") + what + " share a key at " + std::to_string(p));
}

}  // namespace

std::vector<std::string> broken_invariants() {
  std::vector<std::string> broken;
  auto rule = [&](bool ok, const std::string& what) {
    if (!ok) broken.push_back(what);
  };
  rule(records::i >= -1 && records::i < records::SIZE_STU, "i out of range");
  rule(records::j >= -1 && records::j < records::SIZE_COU, "j out of range");
  rule(records::x >= -1 && records::x < records::SIZE_SEL, "x out of range");
  if (!broken.empty()) return broken;

  for (int p = 0; p <= records::i; ++p) {
    const records::student_info& s = stu[p];
    for (std::span<const char> f :
         {std::span<const char>(s.stu_ID), std::span<const char>(s.stu_name),
          std::span<const char>(s.sex), std::span<const char>(s.age),
          std::span<const char>(s.collage), std::span<const char>(s.grade),
          std::span<const char>(s.contact)})
      rule(terminated(f), "student field without terminator at " + std::to_string(p));
  }
  for (int p = 0; p <= records::j; ++p) {
    const records::course_info& c = cou[p];
    for (std::span<const char> f :
         {std::span<const char>(c.course_ID), std::span<const char>(c.course_name),
          std::span<const char>(c.property), std::span<const char>(c.period),
          std::span<const char>(c.credit), std::span<const char>(c.time)})
      rule(terminated(f), "course field without terminator at " + std::to_string(p));
  }
  if (!broken.empty()) return broken;

  check_keys_unique(students::kind(), "students", broken);
  check_keys_unique(courses::kind(), "courses", broken);

  std::vector<int> chosen(records::SIZE_COU, 0);
  for (int a = 0; a <= records::x; ++a) {
    bool ok = sel[a].s >= 0 && sel[a].s <= records::i && sel[a].c >= 0 && sel[a].c <= records::j;
    rule(ok, "selection " + std::to_string(a) + " names no live record");
    if (ok) chosen[sel[a].c] += 1;
  }
  for (int p = 0; p <= records::j; ++p)
    rule(cou[p].people == chosen[p],
         "people of course " + std::to_string(p) + " is " + std::to_string(cou[p].people) +
             ", selections " + std::to_string(chosen[p]));

  bool exists = false;
  std::string students_file = read_file("student.txt", exists);
  if (exists)
    rule(students_file == expected_file(students::kind()), "student.txt differs from stu");
  std::string courses_file = read_file("course.txt", exists);
  if (exists)
    rule(without_counts(courses_file) == without_counts(expected_file(courses::kind())),
         "course.txt differs from cou");
  return broken;
}

}  // namespace testing_support
