// The entry screen: new records one after another into the next free
// slots, each told to the store as it is accepted (a text store appends
// its line, a database commits it), and the visit's end told at the end.
#include <memory>
#include <optional>

#include "console/output.h"
#include "console/read.h"
#include "console/row.h"
#include "console/screen_ops.h"
#include "record_screens/field_input.h"
#include "record_screens/fields.h"
#include "record_screens/shared_screens.h"
#include "store/store.h"

namespace record_screens {

namespace {

using console::Flow;
using screens::Screen;

constexpr std::string_view open_failed_short = "打开文件失败！";
constexpr std::string_view continue_question = "\n录入成功，继续录入输入y，返回上一级请按任意键：";

// The file cannot be opened for entry at all: nothing is read.
Screen open_failed(const Kind& k) {
  console::print(open_failed_short);
  if (console::pause_screen() == Flow::input_ended) return Screen::end_of_run;
  console::clear_screen();
  return k.after_entry_open_failure;
}

// The key of the record read is taken: said, and the record read again
// until its values fit and its key is new.
Flow read_again(const Kind& k, const records::Tables& t, store::TypedValues rule, TypedRecord& r) {
  const TextColumns columns = k.columns(t);
  do {
    console::print_line(k.entry_duplicate);
    if (read_fitting_words(columns, rule, r) == Flow::input_ended) return Flow::input_ended;
  } while (k.find_key(t, r.word[key_field]) >= 0);
  return Flow::go_on;
}

// Reads the values of a new record until they fit and its key is new.
Flow read_new_record(const Kind& k, const records::Tables& t, store::TypedValues rule,
                     TypedRecord& r) {
  if (read_fitting_words(k.columns(t), rule, r) == Flow::input_ended) return Flow::input_ended;
  if (k.find_key(t, r.word[key_field]) >= 0) return read_again(k, t, rule, r);
  return Flow::go_on;
}

// Reads the next record and tells the store of it, which takes it into
// the table. When input ends halfway nothing is added.
struct Taken {
  bool typed;  // false: input ended before the record was whole
  store::Told told;
};

Taken take_record(const Kind& k, records::Tables& t, store::TypedValues rule,
                  store::EntryVisit& visit) {
  TypedRecord typed(k.columns(t));
  if (read_new_record(k, t, rule, typed) == Flow::input_ended)
    return {false, {store::Change::not_made, Flow::input_ended}};
  for (;;) {
    store::Told told = visit.add(typed.words(), [&] { k.append(t, typed.words()); });
    if (told.conflict != store::Conflict::key_taken) return {true, told};
    // Another run entered the key meanwhile: as if it had been there.
    if (read_again(k, t, rule, typed) == Flow::input_ended)
      return {false, {store::Change::not_made, Flow::input_ended}};
  }
}

// What the answer after a record asks for.
enum class Answer { another, last, input_ended };

// Asks whether to go on and closes the visit's file.
Answer after_record(store::EntryVisit& visit) {
  console::print(continue_question);
  console::flush_input();
  std::optional<char> answer = console::read_char();
  if (!answer) {
    visit.abandon();
    return Answer::input_ended;
  }
  if (visit.close() == Flow::input_ended) return Answer::input_ended;
  return *answer == 'y' ? Answer::another : Answer::last;
}

// The end of entry: the store ends the visit (a text store rewrites the
// whole file from the table), then the main menu.
Screen finish(store::EntryVisit& visit) {
  if (visit.end_visit() == Flow::input_ended) return Screen::end_of_run;
  console::clear_screen();
  return Screen::home;
}

// The end of entry once input has ended: what was accepted is saved.
Screen end_of_input(store::EntryVisit& visit, bool accepted_any) {
  if (accepted_any) (void)visit.end_visit();
  return Screen::end_of_run;
}

// The table has no free slot: said, paused on, and the entry ends.
Screen table_full(const Kind& k, int capacity, store::EntryVisit& visit, bool accepted_any) {
  console::Row full;
  full.add(k.records_of).add("记录已满（最多").add_number(capacity).add("条），无法继续录入！\n");
  full.print();
  if (console::pause_screen() == Flow::input_ended) return end_of_input(visit, accepted_any);
  return finish(visit);
}

}  // namespace

Screen entry(const Kind& k, records::Tables& t, store::Store& records_store) {
  std::unique_ptr<store::EntryVisit> visit = records_store.entry_visit(k.table);
  switch (visit->begin()) {
    case store::EntryVisit::Began::open: break;
    case store::EntryVisit::Began::cannot_open: return open_failed(k);
    case store::EntryVisit::Began::input_ended: return Screen::end_of_run;
  }
  console::print_line(k.entry_titles);

  bool accepted_any = false;
  for (;;) {
    if (k.count(t) >= t.limits.capacity) {
      visit->abandon();
      return table_full(k, t.limits.capacity, *visit, accepted_any);
    }
    Taken taken = take_record(k, t, records_store.typed_values(), *visit);
    if (taken.typed && taken.told.change == store::Change::made) accepted_any = true;
    // Another run filled the table meanwhile.
    if (taken.told.conflict == store::Conflict::table_full) {
      visit->abandon();
      return table_full(k, t.limits.capacity, *visit, accepted_any);
    }
    if (taken.told.flow == Flow::input_ended) {
      visit->abandon();
      return end_of_input(*visit, accepted_any);
    }
    // A record the store could not keep ends the visit without its
    // success text; the failure has been shown.
    if (taken.told.change == store::Change::not_made) return finish(*visit);
    switch (after_record(*visit)) {
      case Answer::another: visit->reopen(); break;
      case Answer::last: return finish(*visit);
      case Answer::input_ended: return end_of_input(*visit, accepted_any);
    }
  }
}

}  // namespace record_screens
