#include <windows.h>

#include "platform/clock.h"

namespace timing {

long long monotonic_ms() { return static_cast<long long>(GetTickCount64()); }

}  // namespace timing
