#include "store/log_place.h"

#include <algorithm>

namespace store {

void LogPlace::start_at(std::int64_t mark) {
  through_ = mark;
  above_.clear();
  open_.clear();
}

void LogPlace::apply(std::int64_t seq) {
  if (seq > through_) above_.insert(seq);
  open_.erase(seq);
}

void LogPlace::settle(std::int64_t now_ms) {
  // A number still missing after the changes running when it was passed
  // over have all ended was never committed.
  for (auto it = open_.begin(); it != open_.end();) {
    if (it->second.drained) {
      above_.insert(it->first);  // nothing to apply, and nothing to wait for
      it = open_.erase(it);
    } else {
      ++it;
    }
  }
  if (!above_.empty()) {
    const std::int64_t top = *above_.rbegin();
    for (std::int64_t n = through_ + 1; n < top; ++n)
      if (!above_.contains(n) && !open_.contains(n)) open_[n] = Open{now_ms};
  }
  // Up to the first number still open, every number is in the tables or
  // was never committed.
  std::int64_t to = above_.empty() ? through_ : std::max(through_, *above_.rbegin());
  if (!open_.empty()) to = std::min(to, open_.begin()->first - 1);
  through_ = std::max(through_, to);
  above_.erase(above_.begin(), above_.upper_bound(through_));
}

bool LogPlace::wants_drain(std::int64_t now_ms) const {
  return std::any_of(open_.begin(), open_.end(), [&](const auto& number) {
    return !number.second.drained && now_ms - number.second.since_ms >= open_for_ms;
  });
}

void LogPlace::drained() {
  for (auto& [number, open] : open_) open.drained = true;
}

}  // namespace store
