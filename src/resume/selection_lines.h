// Loading the lines of select.txt: each names a student and a course by
// their keys, to be found in the tables loaded before it. A large file's
// lines are checked in batches on a few threads while the next ones are
// read, and added to the tables in file order; the first fault is the
// same as when they are checked one by one.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "records/tables.h"
#include "resume/file_lines.h"
#include "resume/line_checks.h"
#include "resume/load.h"
#include "resume/work_pool.h"

namespace resume {

struct SelectionBatch;

class SelectionsInBatches {
 public:
  // Adds to t.sel and counts each course's people; t.stu and t.cou are
  // loaded and stay as they are.
  SelectionsInBatches(records::Tables& t, const LoadWork& work);
  ~SelectionsInBatches();
  SelectionsInBatches(const SelectionsInBatches&) = delete;
  SelectionsInBatches& operator=(const SelectionsInBatches&) = delete;

  // Takes the next record line; the fault of an earlier line, once known.
  std::optional<LineFault> take(const Line& line, Encoding encoding);
  // After the last line: the first fault of the lines not yet added.
  std::optional<LineFault> finish();

 private:
  void hand_over();
  std::optional<LineFault> add_oldest();

  records::Tables& t_;
  const std::size_t batch_lines_;
  const std::size_t most_in_flight_;
  std::unique_ptr<SelectionBatch> filling_;
  std::deque<std::unique_ptr<SelectionBatch>> in_flight_;  // oldest first
  std::vector<std::unique_ptr<SelectionBatch>> spare_;
  WorkPool pool_;  // last: its threads end before the batches go
};

}  // namespace resume
