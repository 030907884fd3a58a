#include "filled_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>

#include "records/columns.h"
#include "records/tables.h"

namespace testing_support {

namespace {

template <class Record, std::size_t N>
bool all_fit(const records::Column<Record> (&columns)[N],
             const std::array<std::string, N>& values) {
  for (std::size_t f = 0; f < N; ++f) {
    if (values[f].size() > records::width_of(columns[f], tables().limits)) {
      ADD_FAILURE() << "\"" << values[f] << "\" does not fit field " << f;
      return false;
    }
  }
  return true;
}

template <class Record, std::size_t N>
Record record_of(const records::Column<Record> (&columns)[N],
                 const std::array<std::string, N>& values) {
  Record r{};
  for (std::size_t f = 0; f < N; ++f) r.*(columns[f].member) = values[f];
  return r;
}

template <class Record, std::size_t N>
std::array<std::string, N> texts_of(const records::Column<Record> (&columns)[N], const Record& r) {
  std::array<std::string, N> out;
  for (std::size_t f = 0; f < N; ++f) out[f] = r.*(columns[f].member);
  return out;
}

records::Tables& t() { return tables(); }

}  // namespace

void put_student(const expected::Student& s) {
  if (t().stu.size() >= t().limits.capacity) {
    ADD_FAILURE() << "no free student slot";
    return;
  }
  if (!all_fit(records::student_columns, s)) return;
  if (t().stu.find(s[0]) >= 0) {
    ADD_FAILURE() << "student key " << s[0] << " put twice";
    return;
  }
  t().stu.push_back(record_of(records::student_columns, s));
}

void put_course(const expected::Course& c, int people) {
  if (t().cou.size() >= t().limits.capacity) {
    ADD_FAILURE() << "no free course slot";
    return;
  }
  if (!all_fit(records::course_columns, c)) return;
  if (t().cou.find(c[0]) >= 0) {
    ADD_FAILURE() << "course key " << c[0] << " put twice";
    return;
  }
  records::course_info r = record_of(records::course_columns, c);
  // The six texts of a course do not include its count, so it is set separately.
  r.people = people;
  t().cou.push_back(std::move(r));
}

void put_student(const std::string& id, const std::string& name) {
  put_student({id, name, "x", "x", "x", "x", "x"});
}

void put_course(const std::string& id, const std::string& name) {
  put_course({id, name, "x", "x", "x", "x"});
}

void add_selection(int s, int c) { records::add_selection(tables(), s, c); }

void set_selections(const Pairs& pairs) {
  // Counts start from zero because each add_selection below counts its pair: {0,1} and {2,1} leave
  // course 1 with 2 people.
  for (int c = 0; c < t().cou.size(); ++c) t().cou.unkeyed(c).people = 0;
  t().sel.clear();
  for (auto [s, c] : pairs) add_selection(s, c);
}

void set_people(int c, int people) { t().cou.unkeyed(c).people = people; }

expected::Student student_at(int pos) { return texts_of(records::student_columns, t().stu[pos]); }
expected::Course course_at(int pos) { return texts_of(records::course_columns, t().cou[pos]); }

std::vector<expected::Student> live_students() {
  std::vector<expected::Student> out;
  for (int p = 0; p < t().stu.size(); ++p) out.push_back(student_at(p));
  return out;
}

std::vector<expected::Course> live_courses() {
  std::vector<expected::Course> out;
  for (int p = 0; p < t().cou.size(); ++p) out.push_back(course_at(p));
  return out;
}

Pairs live_selections() {
  Pairs out;
  for (const records::select& a : t().sel)
    out.emplace_back(t().stu.position_of(a.s), t().cou.position_of(a.c));
  return out;
}

int student_of(const records::select& a) { return t().stu.position_of(a.s); }
int course_of(const records::select& a) { return t().cou.position_of(a.c); }

std::vector<int> course_counts() {
  std::vector<int> out;
  for (int p = 0; p < t().cou.size(); ++p) out.push_back(t().cou[p].people);
  return out;
}

}  // namespace testing_support
