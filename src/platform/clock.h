// A clock that only moves forward, for spacing what a long task shows.
// (<chrono> cannot be built with the GBK literals of this program.)
#pragma once

namespace timing {

// Milliseconds since a fixed, unspecified moment.
long long monotonic_ms();
// Microseconds since the same moment, where the system counts them.
long long monotonic_us();

}  // namespace timing
