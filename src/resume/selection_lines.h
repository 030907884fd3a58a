// The lines of select.txt: each names a student and a course by their
// keys, to be found in the tables loaded before it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "records/tables.h"
#include "resume/line_checks.h"
#include "resume/record_batches.h"

namespace resume {

struct SelectionLines {
  using Checked = records::select;
  records::Tables& t;  // t.stu and t.cou are loaded and stay as they are

  // Reads t.stu and t.cou only: on any thread.
  void check(LineBatch<records::select>& b) const;
  // Each selection counts in its course's people.
  std::optional<Refusal> add(std::span<const records::select> chosen) {
    t.sel.insert(t.sel.end(), chosen.begin(), chosen.end());
    for (const records::select& s : chosen) t.cou.unkeyed(s.c).people += 1;
    return std::nullopt;
  }
  std::size_t held() const { return t.sel.size(); }
  int capacity() const { return t.limits.capacity; }
};

}  // namespace resume
