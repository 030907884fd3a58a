// Large pages on POSIX: transparent huge pages where the system has them.
#include "platform/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace memory {

void prefer_large_pages(const void* start, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  // The size of a large page on the machines that offer them most.
  constexpr std::uintptr_t large = std::uintptr_t{2} << 20;
  const auto first = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t from = (first + large - 1) & ~(large - 1);
  const std::uintptr_t to = (first + bytes) & ~(large - 1);
  if (from < to) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)start;
  (void)bytes;
#endif
}

}  // namespace memory
