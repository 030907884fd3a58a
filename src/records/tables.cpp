#include "records/tables.h"

namespace records {

std::array<student_info, SIZE_STU> stu{};
std::array<course_info, SIZE_COU> cou{};
std::array<select, SIZE_SEL> sel{};

std::int32_t i = -1;
std::int32_t j = -1;
std::int32_t x = -1;

void reset_tables() {
  stu = {};
  cou = {};
  sel = {};
  i = -1;
  j = -1;
  x = -1;
}

void delete_sel(int q) {
  cou[sel[q].c].people -= 1;
  for (int d = q; d < x; ++d) sel[d] = sel[d + 1];
}

}  // namespace records
