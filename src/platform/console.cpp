#include "platform/console.h"

#include <algorithm>
#include <cstdlib>

namespace console {

// The queue is zeroed, and so resident, from the start: a run's memory then
// does not grow with how much it prints.
Console::Console(std::size_t queue_bytes)
    : queue_bytes_(queue_bytes == 0 ? 1 : queue_bytes),
      queue_(std::make_unique<char[]>(queue_bytes_)) {}

bool colours_wanted() {
  const char* no_color = std::getenv("NO_COLOR");
  return no_color == nullptr || *no_color == '\0';
}

void Console::flush() {
  if (queued_ == 0) return;
  std::size_t n = queued_;
  queued_ = 0;
  send({queue_.get(), n});
}

void Console::write_through(std::string_view gbk) {
  while (!gbk.empty()) {
    std::size_t n = std::min(queue_bytes_ - queued_, gbk.size());
    std::memcpy(queue_.get() + queued_, gbk.data(), n);
    queued_ += n;
    gbk.remove_prefix(n);
    if (queued_ == queue_bytes_) flush();
  }
}

}  // namespace console
