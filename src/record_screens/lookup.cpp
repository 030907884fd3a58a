// The lookups: the search-mode menu, then one record found by its key or by
// its name and shown in the display block.
#include <optional>

#include "console/output.h"
#include "console/read.h"
#include "console/screen_ops.h"
#include "record_screens/display.h"
#include "record_screens/fields.h"
#include "record_screens/shared_screens.h"

namespace record_screens {

namespace {

constexpr std::string_view found_text = "查找成功!";

struct Lookup {
  int field;  // the field compared
  std::string_view prompt;
  std::string_view rule;  // of the found screen
  std::string_view not_found;
};

screens::Screen lookup(const Kind& k, const records::Tables& t, const Lookup& how) {
  console::clear_screen();
  console::print(how.prompt);
  console::flush_input();
  // The typed word is compared whole, however long: cutting it could find
  // a record it does not name.
  std::optional<std::string> word = console::read_word();
  if (!word) return screens::Screen::end_of_run;
  int pos = find_in(k, t, how.field, *word);

  console::clear_screen();
  if (pos >= 0) {
    console::print(found_text);
    console::print(k.list_header);
    console::print(how.rule);
    k.print_row(t, pos);
  } else {
    console::print(how.not_found);
  }
  if (console::pause_screen() == console::Flow::input_ended) return screens::Screen::end_of_run;
  console::clear_screen();
  return k.menu;
}

}  // namespace

screens::Screen search_mode(const Kind& k) {
  console::clear_screen();
  console::print("\n请选择查询方式：");
  console::print(k.search_choices);
  console::print("\n请选择：");
  console::NumberRead answer = console::read_number();
  switch (answer.status) {
    case console::NumberRead::Status::ended: return screens::Screen::end_of_run;
    case console::NumberRead::Status::not_a_number:
      console::flush_input();
      return k.search_mode;  // shown again; it clears at its start
    case console::NumberRead::Status::number: break;
  }
  if (answer.value == 1) return k.by_key;
  if (answer.value == 2) return k.by_name;
  return k.search_mode;
}

screens::Screen lookup_by_key(const Kind& k, const records::Tables& t) {
  return lookup(k, t, {key_field, k.key_prompt, rule_65, k.key_not_found});
}

screens::Screen lookup_by_name(const Kind& k, const records::Tables& t) {
  return lookup(k, t, {name_field, k.name_prompt, rule_57, k.name_not_found});
}

}  // namespace record_screens
