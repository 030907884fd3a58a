#include "invariants.h"

#include <fstream>
#include <iterator>
#include <set>
#include <string_view>

#include "courses/course_screens.h"
#include "record_screens/fields.h"
#include "record_screens/kind.h"
#include "records/file_format.h"
#include "records/tables.h"
#include "store/text_file.h"
#include "students/student_screens.h"
#include "test_tables.h"

namespace testing_support {

namespace {

std::string read_file(const char* name, bool& exists) {
  std::ifstream in(name, std::ios::binary);
  exists = static_cast<bool>(in);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
    // Cuts at the last double tab, so "7\t\tArt\t\t3" becomes "7\t\tArt". A line without one stays
    // whole, since rfind then gives npos.
    if (!header) line = line.substr(0, line.rfind("\t\t"));
    out += line + "\r\n";
    header = false;
    start = end + 2;
  }
  return out;
}

// Every value fits its column, keys are unique, and the index finds each
// record at its own position and holds nothing else.
void check_table(const record_screens::Kind& k, const records::Tables& t, const char* what,
                 std::vector<std::string>& broken) {
  const record_screens::TextColumns columns = k.columns(t);
  std::set<std::string_view> keys;
  for (int p = 0; p < k.count(t); ++p) {
    for (int f = 0; f < static_cast<int>(columns.size()); ++f)
      if (k.text_at(t, p, f).size() > columns[static_cast<std::size_t>(f)].width)
        broken.push_back(std::string(what) + " " + std::to_string(p) + " field " +
                         std::to_string(f) + " is wider than its column");
    std::string_view key = k.text_at(t, p, record_screens::key_field);
    if (!keys.insert(key).second)
      broken.push_back(std::string("two ") + what + " share a key at " + std::to_string(p));
    if (k.find_key(t, key) != p)
      broken.push_back(std::string("the index does not find ") + what + " " + std::to_string(p));
  }
}

}  // namespace

std::vector<std::string> broken_invariants() {
  std::vector<std::string> broken;
  auto rule = [&](bool ok, const std::string& what) {
    if (!ok) broken.push_back(what);
  };
  const records::Tables& t = testing_support::tables();
  const int capacity = t.limits.capacity;
  rule(t.i() < capacity, "more students than the capacity");
  rule(t.j() < capacity, "more courses than the capacity");
  rule(t.x() < capacity, "more selections than the capacity");
  rule(t.stu.indexed() == static_cast<std::size_t>(t.stu.size()), "student index size");
  rule(t.cou.indexed() == static_cast<std::size_t>(t.cou.size()), "course index size");
  // Each position's slot holds a record and maps back to that position.
  for (int p = 0; p < t.stu.size(); ++p)
    rule(t.stu.holds(t.stu.slot_at(p)) && t.stu.position_of(t.stu.slot_at(p)) == p,
         "student " + std::to_string(p) + " is not at its slot's position");
  for (int p = 0; p < t.cou.size(); ++p)
    rule(t.cou.holds(t.cou.slot_at(p)) && t.cou.position_of(t.cou.slot_at(p)) == p,
         "course " + std::to_string(p) + " is not at its slot's position");
  check_table(students::kind(), t, "students", broken);
  check_table(courses::kind(), t, "courses", broken);
  if (!broken.empty()) return broken;

  std::vector<int> chosen(static_cast<std::size_t>(t.cou.size()), 0);
  for (int a = 0; a <= t.x(); ++a) {
    const records::select& s = t.sel[static_cast<std::size_t>(a)];
    bool ok = t.stu.holds(s.s) && t.cou.holds(s.c);
    rule(ok, "selection " + std::to_string(a) + " names no live record");
    if (ok) chosen[static_cast<std::size_t>(t.cou.position_of(s.c))] += 1;
  }
  for (int p = 0; p <= t.j(); ++p)
    rule(t.cou[p].people == chosen[static_cast<std::size_t>(p)],
         "people of course " + std::to_string(p) + " is " + std::to_string(t.cou[p].people) +
             ", selections " + std::to_string(chosen[static_cast<std::size_t>(p)]));

  bool exists = false;
  std::string students_file = read_file("student.txt", exists);
  if (exists)
    rule(students_file == store::file_content(records::student_file(), t),
         "student.txt differs from stu");
  std::string courses_file = read_file("course.txt", exists);
  if (exists)
    rule(without_counts(courses_file) ==
             without_counts(store::file_content(records::course_file(), t)),
         "course.txt differs from cou");
  return broken;
}

}  // namespace testing_support
