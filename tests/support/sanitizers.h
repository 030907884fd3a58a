// Whether this build runs under AddressSanitizer (`make sanitize` builds the
// program and the tests with the same flags, so the tests can tell by
// themselves).
//
// A peak memory figure then says nothing about the program: its shadow
// memory and the quarantine of freed blocks grow the test process, and a
// forked child's peak counts the pages it shares with the test process at
// the fork, which under the sanitizer are more than the program ever uses.
#pragma once

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool address_sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool address_sanitized = true;
#else
inline constexpr bool address_sanitized = false;
#endif
#else
inline constexpr bool address_sanitized = false;
#endif

inline constexpr const char* no_peak_memory_under_asan =
    "peak memory under AddressSanitizer measures its shadow memory and quarantine "
    "and the test process, not the program";

}  // namespace testing_support
