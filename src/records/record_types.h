// The three kinds of record: a student, a course and a selection.
#pragma once

#include <cstdint>
#include <string>

namespace records {

// Text fields are GBK bytes, at most as many as their column's width.
struct student_info {
  std::string stu_ID;  // student number, the key of a student
  std::string stu_name;
  std::string sex;
  std::string age;
  std::string collage;  // department
  std::string grade;    // class
  std::string contact;
};

struct course_info {
  std::string course_ID;  // course code, the key of a course
  std::string course_name;
  std::string property;  // nature of the course
  std::string period;    // total class hours
  std::string credit;
  std::string time;         // semester in which it is given
  std::int32_t people = 0;  // live selections that name this course
};

// A selection names its student and its course by position, not by key.
struct select {
  std::int32_t s;  // position in stu
  std::int32_t c;  // position in cou
};

}  // namespace records
