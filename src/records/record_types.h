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

// A selection names its student and its course by position, not by key.
struct select {
  std::int32_t s;  // position in stu
  std::int32_t c;  // position in cou
};

}  // namespace records
