// Where a run stands in a server's change log, when changes commit at once
// and so not always in the order of their numbers. The run applies the
// log's rows strictly in the order of their numbers: every number up to
// through() is applied (or was never committed), none above it. A row
// read past a number not yet committed waits, unapplied, for a later read.
//
// A number passed over stays open until its row comes. One whose row has
// not come for a while is most likely a change rolled back: the run then
// waits until every change running has ended (it takes the writers' lock
// whole, which waits for them all, since each change holds it shared from
// before it takes its number to its end), reads again, and closes the
// numbers still missing, which no change can commit any more.
#pragma once

#include <cstdint>
#include <map>

namespace store {

class LogPlace {
 public:
  std::int64_t through() const { return through_; }
  // The highest number any read has shown, applied or not.
  std::int64_t seen() const { return seen_; }
  // Whether a number passed over is open.
  bool open() const { return !open_.empty(); }
  // Every number up to `mark` is in the tables, none above: after a whole
  // read made while no change ran.
  void start_at(std::int64_t mark);

  // What the run does with a row a read gives, the rows taken in the
  // order of their numbers.
  enum class Row {
    seen,    // at or below through(): applied before
    apply,   // the next number: apply it, then call applied()
    passed,  // a number before it is open: this row and the rest wait
  };
  // At `now_ms`. A row past numbers that were open when every change then
  // running had ended (drained()) closes them: they were never committed.
  Row next(std::int64_t seq, std::int64_t now_ms);
  // The row next() said to apply is in the tables.
  void applied(std::int64_t seq);
  // A read showed rows up to `seq`, the rows after a passed one included.
  void saw(std::int64_t seq) { seen_ = seq > seen_ ? seq : seen_; }

  // Whether a number has been open so long that the run should wait for
  // the running changes to end (as of `now_ms`).
  bool wants_drain(std::int64_t now_ms) const;
  // Every change running when the numbers now open were passed over has
  // ended: a read after this one settles them.
  void drained();

  static constexpr std::int64_t open_for_ms = 50;

 private:
  struct Open {
    std::int64_t since_ms;
    bool drained = false;
  };
  std::int64_t through_ = 0, seen_ = 0;
  std::map<std::int64_t, Open> open_;  // through_ + 1 and up, in a row
};

}  // namespace store
