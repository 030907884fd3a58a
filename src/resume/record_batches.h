// The record lines of a file, checked in batches on the threads of a pool
// while the next lines are read, and added to the tables in file order by
// the thread that reads. The first fault is the same as when each line is
// checked and added in its turn: a line is checked for what its own bytes
// can tell, then for room in its table, then against the records before
// it (a key held twice, a key that names no record).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "resume/fault_texts.h"
#include "resume/file_lines.h"
#include "resume/line_checks.h"
#include "resume/load.h"
#include "resume/work_pool.h"

namespace resume {

// Lines handed to a thread at once, and what it made of them: the checked
// records of the lines before the first faulty one, and that line's fault.
template <class Checked>
struct LineBatch {
  struct Entry {
    int number;
    std::uint32_t begin, size;  // within `bytes`
    Encoding encoding;
  };
  std::string bytes;  // the lines' texts, one after another
  std::vector<Entry> lines;

  std::vector<Checked> checked;
  std::optional<LineFault> fault;
  bool fault_before_room = false;  // a fault found before the table's room is looked at
  std::future<void> done;

  std::string_view text(const Entry& e) const {
    return std::string_view(bytes).substr(e.begin, e.size);
  }
  void clear() {
    bytes.clear();
    lines.clear();
    checked.clear();
    fault.reset();
    fault_before_room = false;
  }
};

// A checked record that cannot be added: its place among those given, and why.
struct Refusal {
  std::size_t at;
  std::string message;
};

// What a kind of record line gives:
//   using Checked = ...;                        what a sound line comes to
//   void check(LineBatch<Checked>&) const;      on any thread, reading no table
//                                               but the ones loaded before
//   std::optional<Refusal> add(std::span<Checked>);
//                                               to its table in order, on the
//                                               reading thread, up to the first
//                                               that cannot be added
//   std::size_t held() const;                   records in its table
//   int capacity() const;
template <class Kind>
class InBatches {
 public:
  using Batch = LineBatch<typename Kind::Checked>;

  // With no threads, each batch is checked as it is handed over, and a
  // small one does: memory first touched is dear.
  InBatches(Kind kind, int threads, std::size_t batch_lines)
      : kind_(std::move(kind)),
        batch_lines_(std::max<std::size_t>(
            1, threads > 0 ? batch_lines : std::min<std::size_t>(batch_lines, 64))),
        most_in_flight_(static_cast<std::size_t>(std::max(threads, 0)) * 2 + 1),
        filling_(std::make_unique<Batch>()),
        pool_(std::max(threads, 0)) {}
  InBatches(const InBatches&) = delete;
  InBatches& operator=(const InBatches&) = delete;

  // Takes the next record line; the fault of an earlier line, once known.
  std::optional<LineFault> take(const Line& line, Encoding encoding) {
    Batch& b = *filling_;
    b.lines.push_back({line.number, static_cast<std::uint32_t>(b.bytes.size()),
                       static_cast<std::uint32_t>(line.text.size()), encoding});
    b.bytes += line.text;
    if (b.lines.size() < batch_lines_) return std::nullopt;
    hand_over();
    if (in_flight_.size() < most_in_flight_) return std::nullopt;
    return add_oldest();
  }

  // After the last line: the first fault of the lines not yet added.
  std::optional<LineFault> finish() {
    if (!filling_->lines.empty()) hand_over();
    while (!in_flight_.empty())
      if (std::optional<LineFault> fault = add_oldest()) return fault;
    return std::nullopt;
  }

 private:
  void hand_over() {
    std::unique_ptr<Batch> b = std::move(filling_);
    Batch* batch = b.get();
    const Kind* kind = &kind_;
    batch->done = pool_.run([batch, kind] { kind->check(*batch); });
    in_flight_.push_back(std::move(b));
    if (spare_.empty()) {
      filling_ = std::make_unique<Batch>();
    } else {
      filling_ = std::move(spare_.back());
      spare_.pop_back();
    }
  }

  // Adds the oldest batch's records once they are checked, as far as
  // there is room for them in their table.
  std::optional<LineFault> add_oldest() {
    std::unique_ptr<Batch> b = std::move(in_flight_.front());
    in_flight_.pop_front();
    b->done.get();
    const auto capacity = static_cast<std::size_t>(kind_.capacity());
    const std::size_t fit = std::min(b->checked.size(), capacity - kind_.held());
    if (std::optional<Refusal> r = kind_.add(std::span(b->checked).first(fit)))
      return LineFault{b->lines[r->at].number, std::move(r->message)};
    if (fit < b->checked.size()) return full_table(b->lines[fit].number);
    if (b->fault && !b->fault_before_room && kind_.held() >= capacity)
      return full_table(b->fault->line);
    if (b->fault) return std::move(b->fault);
    b->clear();
    spare_.push_back(std::move(b));
    return std::nullopt;
  }

  LineFault full_table(int line) const {
    return LineFault{line, faults::too_many_records(kind_.capacity())};
  }

  Kind kind_;
  const std::size_t batch_lines_;
  const std::size_t most_in_flight_;
  std::unique_ptr<Batch> filling_;
  std::deque<std::unique_ptr<Batch>> in_flight_;  // oldest first
  std::vector<std::unique_ptr<Batch>> spare_;
  WorkPool pool_;  // last: its threads end before the batches go
};

// Checks each line of a batch in order with check_line(text, encoding,
// checked, before_room), which gives a line's fault and says whether it
// is found before the table's room is, up to the first faulty line.
template <class Checked, class CheckLine>
void check_each(LineBatch<Checked>& b, const CheckLine& check_line) {
  b.checked.reserve(b.lines.size());
  for (const typename LineBatch<Checked>::Entry& line : b.lines) {
    Checked checked{};
    bool before_room = false;
    if (Fault fault = check_line(b.text(line), line.encoding, checked, before_room)) {
      b.fault = LineFault{line.number, std::move(*fault)};
      b.fault_before_room = before_room;
      return;
    }
    b.checked.push_back(std::move(checked));
  }
}

}  // namespace resume
