#include "record_screens/fields.h"

#include <optional>
#include <string>

#include "console/read.h"

namespace record_screens {

int find_in(const Kind& k, const records::Tables& t, int f, std::string_view word) {
  if (f == key_field) return k.find_key(t, word);
  for (int p = 0, n = k.count(t); p < n; ++p)
    if (k.text_at(t, p, f) == word) return p;
  return -1;
}

KeyAnswer read_key(const Kind& k, const records::Tables& t) {
  std::optional<std::string> word = console::read_word();
  if (!word) return {KeyAnswer::Status::ended};
  int pos = k.find_key(t, *word);
  if (pos < 0) return {KeyAnswer::Status::missing};
  return {KeyAnswer::Status::found, pos};
}

}  // namespace record_screens
