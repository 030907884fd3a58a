// Runs of the program as an ordinary user, for the tests of what the
// permission bits refuse: root passes them all, so a test running as root
// starts the program as nobody instead. Nobody may not reach the built
// program, which lives wherever the checkout does (under /root, say), so
// it runs a copy kept in a directory that anyone may enter.
#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

inline constexpr uid_t nobody = 65534;

// The program the ordinary user runs: when this process is root, a copy
// made on the first call and removed when the process ends; otherwise the
// built program itself.
const std::string& program_for_ordinary_user();

// In a child about to exec: when root, takes nobody's group and user ids
// for good (exits with 125 when it cannot); otherwise does nothing.
void become_ordinary_user();

}  // namespace testing_support
