#include "store/log_place.h"

#include <algorithm>

namespace store {

void LogPlace::start_at(std::int64_t mark) {
  through_ = seen_ = mark;
  open_.clear();
}

LogPlace::Row LogPlace::next(std::int64_t seq, std::int64_t now_ms) {
  saw(seq);
  if (seq <= through_) return Row::seen;
  // A number still missing after the changes running when it was passed
  // over have all ended was never committed: a later row shows it missing.
  while (through_ + 1 < seq) {
    auto first = open_.find(through_ + 1);
    if (first == open_.end() || !first->second.drained) break;
    open_.erase(first);
    ++through_;
  }
  if (seq == through_ + 1) return Row::apply;
  for (std::int64_t n = through_ + 1; n < seq; ++n) open_.try_emplace(n, Open{now_ms});
  return Row::passed;
}

void LogPlace::applied(std::int64_t seq) {
  open_.erase(seq);
  through_ = std::max(through_, seq);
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
