// The three kinds of record: a student, a course and a selection.
#pragma once

#include <cstdint>
#include "records/text.h"

namespace records {

// Text fields are GBK bytes, at most as many as their column's width.
struct student_info {
  Text stu_ID;  // student number, the key of a student
  Text stu_name;
  Text sex;
  Text age;
  Text collage;  // department
  Text grade;    // class
  Text contact;
};

struct course_info {
  Text course_ID;  // course code, the key of a course
  Text course_name;
  Text property;  // nature of the course
  Text period;    // total class hours
  Text credit;
  Text time;                // semester in which it is given
  std::int32_t people = 0;  // live selections that name this course
};

// Where a record is kept in its table: fixed from its entry to its
// removal, while its position on screen moves down as records before it go.
// A selection names its records by slot, so that a removal leaves every
// other selection as it is.
struct Slot {
  constexpr Slot() = default;  // no slot
  constexpr explicit Slot(std::int32_t slot) : at(slot) {}
  std::int32_t at = -1;
  friend constexpr bool operator==(Slot, Slot) = default;
};

// A selection names its student and its course by slot, not by key.
struct select {
  Slot s;  // slot in stu
  Slot c;  // slot in cou
};

}  // namespace records
