#include "record_screens/field_input.h"

#include <optional>

#include "console/output.h"
#include "console/read.h"
#include "resume/fault_texts.h"

namespace record_screens {

using console::Flow;

Flow read_words(TypedRecord& r) {
  for (std::size_t f = 0; f < r.word.size(); ++f) {
    std::optional<std::string> w = console::read_word();
    if (!w) return Flow::input_ended;
    r.word[f] = std::move(*w);
  }
  return Flow::go_on;
}

namespace {

// Why a typed value cannot be stored in its field, or nothing when it can.
// A store that loads its records again also refuses what its next start
// would refuse: a control byte (an arrow key, a backspace sent as ^H or
// DEL), bytes that are no GBK (text in another encoding than the locale's).
std::optional<std::string> value_fault(const TextColumn& column, store::TypedValues rule,
                                       std::string_view word) {
  if (rule == store::TypedValues::words)
    if (std::optional<std::string> fault = resume::faults::word_fault(column.title, word))
      return fault;
  if (word.size() > column.width) return resume::faults::too_long(column.title, column.width);
  return std::nullopt;
}

}  // namespace

Flow check_value(const TextColumns& columns, store::TypedValues rule, TypedRecord& r, int f) {
  const TextColumn& column = columns[static_cast<std::size_t>(f)];
  std::string& word = r.word[static_cast<std::size_t>(f)];
  while (std::optional<std::string> fault = value_fault(column, rule, word)) {
    console::print("\n");
    console::print(*fault);
    console::print("，请重新输入：");
    console::flush_input();
    std::optional<std::string> w = console::read_word();
    if (!w) return Flow::input_ended;
    word = std::move(*w);
  }
  return Flow::go_on;
}

Flow check_values(const TextColumns& columns, store::TypedValues rule, TypedRecord& r) {
  for (std::size_t f = 0; f < r.word.size(); ++f)
    if (check_value(columns, rule, r, static_cast<int>(f)) == Flow::input_ended)
      return Flow::input_ended;
  return Flow::go_on;
}

Flow read_fitting_words(const TextColumns& columns, store::TypedValues rule, TypedRecord& r) {
  if (read_words(r) == Flow::input_ended) return Flow::input_ended;
  return check_values(columns, rule, r);
}

}  // namespace record_screens
