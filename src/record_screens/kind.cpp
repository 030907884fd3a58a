/*
 * Reads a record's text fields through its Kind, to compare one field or to put them all out
 * separated by tabs.
 */
#include "record_screens/kind.h"

#include "console/output.h"
#include "records/table_ops.h"
#include "records/text_field.h"

namespace record_screens {

std::string_view text_at(const Kind& k, int pos, int f) {
  return records::text_of(k.fields_at(pos).field[f].storage);
}

int find_in(const Kind& k, int f, std::string_view word, int last) {
  return records::find_first(last, [&](int p) { return text_at(k, p, f); }, word);
}

std::string tab_joined(const TextFields& fields) {
  std::string out;
  for (int f = 0; f < fields.count; ++f) {
    // The tab precedes every field but the first, so three fields get two tabs and none trails.
    if (f > 0) out += '\t';
    out += records::text_of(fields.field[f].storage);
  }
  return out;
}

}  // namespace record_screens

namespace record_screens {

void print_tab_joined(const TextFields& fields) {
  for (int f = 0; f < fields.count; ++f) {
    // Prints piece by piece, so no joined string is built.
    if (f > 0) console::print("\t");
    console::print(records::text_of(fields.field[f].storage));
  }
}

}  // namespace record_screens
