// Records put straight into the tables, as the entry and selection screens
// leave them, and the tables read back: one way for every in-process test
// to set up and look at students, courses and selections.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "expected_records.h"
#include "records/record_types.h"
#include "test_tables.h"

namespace testing_support {

// The helpers below fill and read the test's tables (test_tables.h).

// (s, c) of a selection: the student's and the course's positions.
using Pairs = std::vector<std::pair<int, int>>;

// A student or a course into the next slot. A value that does not fit its
// field fails the test and leaves the table as it was.
void put_student(const expected::Student& s);
void put_course(const expected::Course& c, int people = 0);

// Records for tests that care only for the key and the name: the other
// fields hold "x".
void put_student(const std::string& id, const std::string& name);
void put_course(const std::string& id, const std::string& name);

// A selection of course c by student s, counted in the course's people.
void add_selection(int s, int c);
// The selection table made of exactly these pairs, every live course's
// people counted from them.
void set_selections(const Pairs& pairs);

// The people of the course at c, whatever the selections say: a count that
// lags, as course.txt may hold it.
void set_people(int c, int people);

// The tables as they stand.
expected::Student student_at(int pos);
expected::Course course_at(int pos);
std::vector<expected::Student> live_students();
std::vector<expected::Course> live_courses();
Pairs live_selections();
// The positions of the student and of the course a selection names.
int student_of(const records::select& a);
int course_of(const records::select& a);
// The people of the live courses, in table order.
std::vector<int> course_counts();

}  // namespace testing_support
