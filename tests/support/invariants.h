// The rules the tables keep between screens, checked from outside: a test
// or the fuzzer calls this after any session and gets every broken rule.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// One line per broken rule; empty when the tables are sound. Also checks
// that student.txt, where it exists in the working directory, holds exactly
// the student table, and course.txt the course table's text fields.
std::vector<std::string> broken_invariants();

}  // namespace testing_support
