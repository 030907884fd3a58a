// The three record tables of a run: students, courses and selections.
//
// Plain records in fixed arrays, each with a counter that holds the position
// of its last used slot (-1 when the table is empty). Every screen reads and
// changes them directly. Slots past a counter are no records: nothing clears
// them, and nothing may read them as records.
#pragma once

#include <array>
#include <cstdint>

namespace records {

inline constexpr int SIZE_STU = 10;
inline constexpr int SIZE_COU = 10;
inline constexpr int SIZE_SEL = 10;

// Text fields are zero-terminated GBK bytes: a field of N bytes holds at
// most N-1 bytes of text.
struct student_info {
  char stu_ID[9];    // student number, the key of a student
  char stu_name[5];  // name: at most two Chinese characters
  char sex[9];
  char age[9];
  char collage[9];  // department
  char grade[9];    // class
  char contact[9];
};

struct course_info {
  char course_ID[9];  // course code, the key of a course
  char course_name[9];
  char property[9];  // nature of the course
  char period[9];    // total class hours
  char credit[9];
  char time[9];         // semester in which it is given
  std::int32_t people;  // live selections that name this course
};

// A selection names its student and its course by position, not by key.
struct select {
  std::int32_t s;  // position in stu
  std::int32_t c;  // position in cou
};

extern std::array<student_info, SIZE_STU> stu;
extern std::array<course_info, SIZE_COU> cou;
extern std::array<select, SIZE_SEL> sel;

extern std::int32_t i;  // last used slot of stu
extern std::int32_t j;  // last used slot of cou
extern std::int32_t x;  // last used slot of sel

// Back to the state of a fresh run: all counters -1, every slot zero bytes.
void reset_tables();

// Removes the selection at position q (0 <= q <= x): lowers the people of
// the course it names and moves every later selection down one place.
// Leaves x as it is; the caller lowers it right after.
void delete_sel(int q);

}  // namespace records
