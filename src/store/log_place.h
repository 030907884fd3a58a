// Where a run stands in a server's change log, when changes commit at once
// and so not always in the order of their numbers: every number up to
// through() is applied (or was never committed), some above it are
// applied too, and the numbers passed over between them may still be
// committed by a change that is running.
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
#include <set>

namespace store {

class LogPlace {
 public:
  std::int64_t through() const { return through_; }
  bool applied(std::int64_t seq) const { return seq <= through_ || above_.contains(seq); }
  // Whether a number passed over is open.
  bool open() const { return !open_.empty(); }
  // Every number up to `mark` is in the tables, none above: after a whole
  // read made while no change ran.
  void start_at(std::int64_t mark);
  // A row read and applied.
  void apply(std::int64_t seq);
  // After a read of every row above through(), at `now_ms`: the numbers
  // passed over are kept open, and those that were open when every change
  // then running had ended (drained()) and are still missing are closed.
  void settle(std::int64_t now_ms);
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
  std::int64_t through_ = 0;
  std::set<std::int64_t> above_;  // applied, above through_
  std::map<std::int64_t, Open> open_;
};

}  // namespace store
