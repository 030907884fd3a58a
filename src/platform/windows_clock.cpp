#include <windows.h>

#include "platform/clock.h"

namespace timing {

long long monotonic_ms() { return static_cast<long long>(GetTickCount64()); }

long long monotonic_us() {
  LARGE_INTEGER now, per_second;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&per_second);
  return static_cast<long long>(now.QuadPart / per_second.QuadPart * 1000000 +
                                now.QuadPart % per_second.QuadPart * 1000000 / per_second.QuadPart);
}

}  // namespace timing
