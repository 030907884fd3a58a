// For a test of something that must never wait: a step that blocks would
// hang the test for good, and this ends the test process after ten seconds
// instead (SIGALRM's default), for as long as it lives.
#pragma once

#include <unistd.h>

namespace testing_support {

class FailIfBlocked {
 public:
  FailIfBlocked() { alarm(10); }
  ~FailIfBlocked() { alarm(0); }
  FailIfBlocked(const FailIfBlocked&) = delete;
  FailIfBlocked& operator=(const FailIfBlocked&) = delete;
};

}  // namespace testing_support
