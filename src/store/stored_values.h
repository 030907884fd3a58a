// What both engines' databases ask of the records and limits they store,
// written once: whether a stored value is one the screens could have
// taken, what stored column widths come to, and a run's id in the change
// log.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "records/columns.h"
#include "records/gbk_word.h"
#include "records/limits.h"

namespace store {

// Whether a stored value is one the screens could have taken under the
// width: one GBK word, or empty.
inline bool sound_value(std::string_view v, std::size_t width) {
  return v.size() <= width && (v.empty() || records::check_gbk_word(v) == records::GbkWord::word);
}

// The limits that stored widths come to: every column's default width,
// or one width for all. Anything else this program never writes.
struct StoredWidth {
  bool sound;                // the widths are of a form this program writes
  std::optional<int> width;  // as records::Limits holds it
};

inline StoredWidth width_of_columns(const std::vector<int>& stu, const std::vector<int>& cou) {
  bool defaults = true;
  for (std::size_t k = 0; k < stu.size(); ++k)
    defaults = defaults && stu[k] == records::student_columns[k].default_width;
  for (std::size_t k = 0; k < cou.size(); ++k)
    defaults = defaults && cou[k] == records::course_columns[k].default_width;
  if (defaults) return {true, std::nullopt};
  int w = stu.front();
  bool uniform = std::all_of(stu.begin(), stu.end(), [w](int x) { return x == w; }) &&
      std::all_of(cou.begin(), cou.end(), [w](int x) { return x == w; });
  if (!uniform || w < records::least_width || w > records::most_width) return {false, std::nullopt};
  return {true, w};
}

// The widest of the stored widths.
inline int widest(const std::vector<int>& a, const std::vector<int>& b) {
  return std::max(*std::max_element(a.begin(), a.end()), *std::max_element(b.begin(), b.end()));
}

// 128 random bits in hexadecimal: the run's id in the change log.
inline std::string new_run_id() {
  std::random_device random;
  std::string id;
  const char* digits = "0123456789abcdef";
  for (int k = 0; k < 32; ++k) id += digits[random() & 15];
  return id;
}

}  // namespace store
