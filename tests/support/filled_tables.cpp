#include "filled_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <span>

#include "records/tables.h"
#include "records/text_field.h"

namespace testing_support {

namespace {

using records::cou;
using records::stu;

std::array<std::span<char>, 7> fields_of(records::student_info& s) {
  return {s.stu_ID, s.stu_name, s.sex, s.age, s.collage, s.grade, s.contact};
}
std::array<std::span<char>, 6> fields_of(records::course_info& c) {
  return {c.course_ID, c.course_name, c.property, c.period, c.credit, c.time};
}

// True when every value fits its field; the failure names the first that
// does not.
template <std::size_t N>
bool all_fit(const std::array<std::span<char>, N>& fields,
             const std::array<std::string, N>& values) {
  for (std::size_t f = 0; f < N; ++f) {
    if (!records::fits(fields[f], values[f])) {
      ADD_FAILURE() << "\"" << values[f] << "\" does not fit field " << f;
      return false;
    }
  }
  return true;
}

template <std::size_t N>
void store_all(const std::array<std::span<char>, N>& fields,
               const std::array<std::string, N>& values) {
  for (std::size_t f = 0; f < N; ++f) records::store(fields[f], values[f]);
}

template <std::size_t N>
std::array<std::string, N> texts_of(const std::array<std::span<char>, N>& fields) {
  std::array<std::string, N> out;
  for (std::size_t f = 0; f < N; ++f) out[f] = std::string(records::text_of(fields[f]));
  return out;
}

}  // namespace

void put_student(const expected::Student& s) {
  if (records::i + 1 >= records::SIZE_STU) {
    ADD_FAILURE() << "no free student slot";
    return;
  }
  auto fields = fields_of(stu[records::i + 1]);
  if (!all_fit(fields, s)) return;
  records::i += 1;
  store_all(fields, s);
}

void put_course(const expected::Course& c, int people) {
  if (records::j + 1 >= records::SIZE_COU) {
    ADD_FAILURE() << "no free course slot";
    return;
  }
  auto fields = fields_of(cou[records::j + 1]);
  if (!all_fit(fields, c)) return;
  records::j += 1;
  store_all(fields, c);
  cou[records::j].people = people;
}

void put_student(const std::string& id, const std::string& name) {
  put_student({id, name, "x", "x", "x", "x", "x"});
}

void put_course(const std::string& id, const std::string& name) {
  put_course({id, name, "x", "x", "x", "x"});
}

void add_selection(int s, int c) {
  records::x += 1;
  records::sel[records::x] = {s, c};
  cou[c].people += 1;
}

void set_selections(const Pairs& pairs) {
  for (int c = 0; c <= records::j; ++c) cou[c].people = 0;
  records::x = -1;
  for (auto [s, c] : pairs) add_selection(s, c);
}

expected::Student student_at(int pos) { return texts_of(fields_of(stu[pos])); }
expected::Course course_at(int pos) { return texts_of(fields_of(cou[pos])); }

std::vector<expected::Student> live_students() {
  std::vector<expected::Student> out;
  for (int p = 0; p <= records::i; ++p) out.push_back(student_at(p));
  return out;
}

std::vector<expected::Course> live_courses() {
  std::vector<expected::Course> out;
  for (int p = 0; p <= records::j; ++p) out.push_back(course_at(p));
  return out;
}

Pairs live_selections() {
  Pairs out;
  for (int a = 0; a <= records::x; ++a) out.emplace_back(records::sel[a].s, records::sel[a].c);
  return out;
}

std::vector<int> course_counts() {
  std::vector<int> out;
  for (int p = 0; p <= records::j; ++p) out.push_back(cou[p].people);
  return out;
}

}  // namespace testing_support
