#include "record_screens/field_input.h"

#include <optional>

#include "console/output.h"
#include "console/read.h"
#include "records/text_field.h"

namespace record_screens {

bool read_words(TypedRecord& r) {
  for (int f = 0; f < r.count; ++f) {
    std::optional<std::string> w = console::read_word();
    if (!w) return false;
    r.word[f] = std::move(*w);
  }
  return true;
}

bool check_length(const TextFields& fields, TypedRecord& r, int f) {
  const FieldRef& field = fields.field[f];
  while (!records::fits(field.storage, r.word[f])) {
    std::string message = "\n";
    message += field.title;
    message += "过长（最多";
    message += std::to_string(field.storage.size() - 1);
    message += "字节），请重新输入：";
    console::print(message);
    console::flush_input();
    std::optional<std::string> w = console::read_word();
    if (!w) return false;
    r.word[f] = std::move(*w);
  }
  return true;
}

bool check_lengths(const TextFields& fields, TypedRecord& r) {
  for (int f = 0; f < r.count; ++f)
    if (!check_length(fields, r, f)) return false;
  return true;
}

void store_all(const TextFields& fields, const TypedRecord& r) {
  for (int f = 0; f < r.count; ++f) records::store(fields.field[f].storage, r.word[f]);
}

}  // namespace record_screens
