// A hint to the operating system about memory a large table is about to
// fill: a few large pages cost far fewer faults than many small ones.
#pragma once

#include <cstddef>

namespace memory {

// Asks that the whole large pages within these bytes be backed by large
// pages where the system offers them; a hint only, which changes no byte.
void prefer_large_pages(const void* start, std::size_t bytes);

}  // namespace memory
