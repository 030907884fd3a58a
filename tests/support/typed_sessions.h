// Whole sessions for the real program: what a user types to enter records
// from the main menu, and what the program shows for it. One definition
// for every end-to-end test.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "expected_texts.h"

namespace expected {

// At the main menu: the table's menu answer, the entry screen, each
// record's line (typed without its line break), "y\n" between them and
// `last_answer` after the last.
inline std::string entry_typed(const std::string& menu_answer,
                               const std::vector<std::string>& lines,
                               const std::string& last_answer = "n\n") {
  std::string in = menu_answer + "\n1\n";
  for (std::size_t n = 0; n < lines.size(); ++n)
    in += lines[n] + "\n" + (n + 1 < lines.size() ? "y\n" : last_answer);
  return in;
}

// At the main menu: the choice of a course for a student, and the key
// that ends the pause after it.
inline std::string choice_typed(const std::string& student, const std::string& course) {
  return "3\n" + student + "\n" + course + "\n\n";
}

// What the program shows for that after the main menu: the table's menu,
// the entry screen with one question per record, and the clear before the
// main menu comes back.
inline std::string entry_shown(const std::string& table_menu, const std::string& titles_line,
                               std::size_t records) {
  std::string out = cls + table_menu + cls + titles_line;
  for (std::size_t n = 0; n < records; ++n) out += entry_question;
  return out + cls;
}

}  // namespace expected
