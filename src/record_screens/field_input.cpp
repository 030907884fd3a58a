#include "record_screens/field_input.h"

#include <optional>

#include "console/output.h"
#include "console/read.h"
#include "records/text_field.h"

namespace record_screens {

using console::Flow;

Flow read_words(TypedRecord& r) {
  for (int f = 0; f < r.count; ++f) {
    std::optional<std::string> w = console::read_word();
    if (!w) return Flow::input_ended;
    r.word[f] = std::move(*w);
  }
  return Flow::go_on;
}

Flow check_length(const TextFields& fields, TypedRecord& r, int f) {
  const FieldRef& field = fields.field[f];
  while (!records::fits(field.storage, r.word[f])) {
    console::print("\n");
    console::print(field.title);
    console::print("过长（最多");
    console::print_number(static_cast<std::int64_t>(field.storage.size() - 1));
    console::print("字节），请重新输入：");
    console::flush_input();
    std::optional<std::string> w = console::read_word();
    if (!w) return Flow::input_ended;
    r.word[f] = std::move(*w);
  }
  return Flow::go_on;
}

Flow check_lengths(const TextFields& fields, TypedRecord& r) {
  for (int f = 0; f < r.count; ++f)
    if (check_length(fields, r, f) == Flow::input_ended) return Flow::input_ended;
  return Flow::go_on;
}

Flow read_fitting_words(const TextFields& fields, TypedRecord& r) {
  if (read_words(r) == Flow::input_ended) return Flow::input_ended;
  return check_lengths(fields, r);
}

void store_all(const TextFields& fields, const TypedRecord& r) {
  for (int f = 0; f < r.count; ++f) records::store(fields.field[f].storage, r.word[f]);
}

}  // namespace record_screens
