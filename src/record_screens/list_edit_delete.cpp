// The list of all records, with its menu, and the edit and removal of one
// record chosen from it.
#include <optional>
#include <string>

#include "console/output.h"
#include "console/read.h"
#include "console/screen_ops.h"
#include "record_screens/field_input.h"
#include "record_screens/fields.h"
#include "record_screens/shared_screens.h"
#include "store/store.h"

namespace record_screens {

namespace {

using console::Flow;
using screens::Screen;

constexpr std::string_view nothing_entered = "\n还没有录入信息！";
constexpr std::string_view list_menu =
    "\n\t1.修改"
    "\n\t2.删除"
    "\n\t3.返回"
    "\n\n  选择要进行的操作：";
constexpr std::string_view before_change = "\n这是修改前的数据，请依次输入修改值：\n\t";
constexpr std::string_view done_text = "修改成功！";

// The key typed on the edit and removal screens, after the character that
// the list menu's number left.
KeyAnswer ask_key(const Kind& k, const records::Tables& t) {
  console::print(k.edit_prompt);
  if (console::skip_char() == Flow::input_ended) return {KeyAnswer::Status::ended};
  return read_key(k, t);
}

// The line, the pause, and back to the table's menu.
Screen back_to_menu(const Kind& k, std::string_view line) {
  console::print_line(line);
  if (console::pause_screen() == Flow::input_ended) return Screen::end_of_run;
  console::clear_screen();
  return k.menu;
}

Screen key_missing(const Kind& k) { return back_to_menu(k, k.key_missing); }

// The record was removed by another run meanwhile: said as a key that is
// not there is, and back the same way.
Screen record_gone(const Kind& k) {
  return back_to_menu(k,
                      "\n" +
                          std::string(k.table == store::Table::students ? store::student_gone_text
                                                                        : store::course_gone_text));
}

// Whether the success text stands on a cleared window.
enum class Window { cleared, as_it_is };

// "修改成功！", the pause, and back to the table's menu.
Screen report_done(const Kind& k, Window window) {
  if (window == Window::cleared) console::clear_screen();
  console::print_line(done_text);
  if (console::pause_screen() == Flow::input_ended) return Screen::end_of_run;
  console::clear_screen();
  return k.menu;
}

// Whether a record other than `self` has the key.
bool other_has_key(const Kind& k, const records::Tables& t, int self, const std::string& key) {
  int p = k.find_key(t, key);
  return p >= 0 && p != self;
}

// The key typed is another record's: said, and the key read again.
Flow read_key_again(const Kind& k, const records::Tables& t, store::TypedValues rule,
                    TypedRecord& typed) {
  console::print(k.edit_key_in_use);
  console::flush_input();
  std::optional<std::string> key = console::read_word();
  if (!key) return Flow::input_ended;
  typed.word[key_field] = std::move(*key);
  return check_value(k.columns(t), rule, typed, key_field);
}

// Reads the new values of the record at pos, the key again while another
// record has it. Nothing is stored until all are read, so that input
// ending halfway leaves the record as it was.
Flow read_new_values(const Kind& k, const records::Tables& t, store::TypedValues rule, int pos,
                     TypedRecord& typed) {
  const TextColumns columns = k.columns(t);
  if (read_fitting_words(columns, rule, typed) == Flow::input_ended) return Flow::input_ended;
  while (other_has_key(k, t, pos, typed.word[key_field]))
    if (read_key_again(k, t, rule, typed) == Flow::input_ended) return Flow::input_ended;
  return Flow::go_on;
}

// After a change the store could not keep (its failure shown): back to
// the table's menu, without the success text.
Screen change_not_made(const Kind& k) {
  console::clear_screen();
  return k.menu;
}

}  // namespace

Screen show_list(const Kind& k, const records::Tables& t) {
  if (k.count(t) == 0) {
    console::print_line(nothing_entered);
    if (console::pause_screen() == Flow::input_ended) return Screen::end_of_run;
    console::clear_screen();
    return k.menu;
  }
  console::clear_screen();
  console::print(k.list_header);
  console::print(k.list_rule);
  for (int pos = 0, n = k.count(t); pos < n; ++pos) k.print_row(t, pos);
  console::flush_input();
  console::print(list_menu);
  console::flush_input();
  console::NumberRead answer = console::read_number();
  if (answer.status == console::NumberRead::Status::ended) return Screen::end_of_run;
  if (answer.status == console::NumberRead::Status::number) {
    if (answer.value == 1) return k.edit;
    if (answer.value == 2) return k.remove_screen;
  } else {
    console::flush_input();  // not a number: the way back, like 3
  }
  console::clear_screen();
  return k.menu;
}

Screen edit_record(const Kind& k, records::Tables& t, store::Store& records_store) {
  KeyAnswer key = ask_key(k, t);
  if (key.status == KeyAnswer::Status::ended) return Screen::end_of_run;
  if (key.status == KeyAnswer::Status::missing) return key_missing(k);

  console::clear_screen();
  console::print(k.edit_header);
  console::print(k.list_rule);
  k.print_edit_row(t, key.position);
  console::print(before_change);
  console::flush_input();
  TypedRecord typed(k.columns(t));
  const store::TypedValues rule = records_store.typed_values();
  if (read_new_values(k, t, rule, key.position, typed) == Flow::input_ended)
    return Screen::end_of_run;

  const int pos = key.position;
  const std::string old_key(k.text_at(t, pos, key_field));
  store::Told told;
  for (;;) {
    told = records_store.replace(k.table, pos, old_key, typed.words(),
                                 [&] { k.replace(t, pos, typed.words()); });
    if (told.conflict != store::Conflict::key_taken) break;
    // Another run took the new key meanwhile: as if it had held it, the
    // key is typed again, while a record other than this one holds it.
    do {
      if (read_key_again(k, t, rule, typed) == Flow::input_ended) return Screen::end_of_run;
    } while (other_has_key(k, t, k.find_key(t, old_key), typed.word[key_field]));
  }
  if (told.conflict == store::Conflict::record_missing) return record_gone(k);
  if (told.flow == Flow::input_ended) return Screen::end_of_run;
  if (told.change == store::Change::not_made) return change_not_made(k);
  return report_done(k, Window::cleared);
}

Screen remove_record(const Kind& k, records::Tables& t, store::Store& records_store) {
  KeyAnswer key = ask_key(k, t);
  if (key.status == KeyAnswer::Status::ended) return Screen::end_of_run;
  if (key.status == KeyAnswer::Status::missing) return key_missing(k);
  int p = key.position;

  console::clear_screen();
  // Removing the only record leaves its message in view above the success
  // text; otherwise the window is cleared once more after the rewrite.
  Window window = k.count(t) == 1 ? Window::as_it_is : Window::cleared;
  const std::string key_removed(k.text_at(t, p, key_field));
  store::Told told = records_store.remove(k.table, p, key_removed, [&] { k.remove(t, p); });
  if (told.conflict == store::Conflict::record_missing) return record_gone(k);
  if (told.flow == Flow::input_ended) return Screen::end_of_run;
  if (told.change == store::Change::not_made) return change_not_made(k);
  return report_done(k, window);
}

}  // namespace record_screens
