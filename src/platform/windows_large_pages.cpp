// Large pages on Windows need a privilege a user seldom holds: no hint.
#include "platform/large_pages.h"

namespace memory {

void prefer_large_pages(const void*, std::size_t) {}

}  // namespace memory
