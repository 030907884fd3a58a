// The sessions that the tests of both database stores type into the
// program, to find its screens byte for byte those of a resumed run.
#pragma once

#include <string>

namespace testing_support {

// Three students, two courses and four selections.
inline const std::string base_session =
    "1\n1\nS1 a m 19 cs c1 101\ny\nS2 b f 20 ma c2 102\ny\nS3 c m 21 ph c3 103\nn\n"
    "2\n1\nC1 math bx 64 4 t1\ny\nC2 art xx 32 2 t2\nn\n"
    "3\nS1\nC1\n\n3\nS2\nC1\n\n3\nS3\nC2\n\n3\nS1\nC2\n\n5\n";

// Entries, choices, key edits of a student and a course that selections
// name, removals of records with selections, values that SQL would read,
// lookups by key and by name, the lists and the statistics.
inline const std::string change_session =
    "1\n1\nS4 d'e m 20 cs c1 104\ny\nS5 x;%_ f 21 ma c2 105\nn\n"
    "3\nS4\nC1\n\n3\nS5\nC2\n\n"
    "1\n3\n1\nS1\nS9 a m 19 cs c1 101\n\n4\n"
    "2\n3\n1\nC1\nC7 math bx 64 4 t1\n\n4\n"
    "1\n3\n2\nS2\n\n4\n"
    "2\n3\n2\nC2\n\n4\n"
    "2\n1\nC3 p%_ bx 32 2 t3\nn\n"
    "3\nS9\nC3\n\n"
    "1\n2\n1\nS5\n\n1\n2\n2\nx;%_\n\n4\n"
    "2\n2\n2\np%_\n\n4\n"
    "1\n3\n3\n4\n2\n3\n3\n4\n4\n\n5\n";

// A look at everything: the statistics and both lists.
inline const std::string look_session = "4\n\n1\n3\n3\n4\n2\n3\n3\n4\n5\n";

}  // namespace testing_support
