// The tables as text, for comparing what two runs hold: every record with
// its fields, each selection by the keys it names, each course with its
// count. Two runs hold the same records when their dumps are equal.
#pragma once

#include <string>

#include "records/tables.h"
#include "store/change_log.h"

namespace testing_support {

inline std::string dump(const records::Tables& t) {
  std::string out = "capacity " + std::to_string(t.limits.capacity) + " width " +
      (t.limits.width ? std::to_string(*t.limits.width) : "-") + "\n";
  for (int p = 0; p < t.stu.size(); ++p) out += "S " + store::fields_of(t.stu[p]) + "\n";
  for (int p = 0; p < t.cou.size(); ++p)
    out += "C " + store::fields_of(t.cou[p]) + " " + std::to_string(t.cou[p].people) + "\n";
  for (const records::select& s : t.sel)
    out += "X " + std::string(t.stu[s.s].stu_ID.view()) + " " +
        std::string(t.cou[s.c].course_ID.view()) + "\n";
  return out;
}

}  // namespace testing_support
