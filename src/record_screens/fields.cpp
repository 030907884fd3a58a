#include "record_screens/fields.h"

#include <optional>

#include "console/output.h"
#include "console/read.h"
#include "records/table_ops.h"
#include "records/text_field.h"

namespace record_screens {

std::string_view text_at(const Kind& k, int pos, int f) {
  return records::text_of(k.fields_at(pos).field[f].storage);
}

int find_in(const Kind& k, int f, std::string_view word, int last) {
  return records::find_first(
      last, [&](int p) { return text_at(k, p, f); }, word);
}

std::string tab_joined(const TextFields& fields) {
  std::string out;
  for (int f = 0; f < fields.count; ++f) {
    if (f > 0) out += '\t';
    out += records::text_of(fields.field[f].storage);
  }
  return out;
}

void add_tab_joined(console::Row& row, const TextFields& fields) {
  for (int f = 0; f < fields.count; ++f) {
    if (f > 0) row.add("\t");
    row.add_field(fields.field[f].storage);
  }
}

KeyAnswer read_key(const Kind& k) {
  std::optional<std::string> word = console::read_word();
  if (!word) return {KeyAnswer::Status::ended};
  int pos = find_in(k, key_field, *word, *k.last);
  if (pos < 0) return {KeyAnswer::Status::missing};
  return {KeyAnswer::Status::found, pos};
}

}  // namespace record_screens
