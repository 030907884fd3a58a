// The entry screen: new records one after another into the next free slots,
// each line appended to the export file as it is accepted (entry_file.h),
// and the whole file rewritten at the end.
#include <optional>

#include "console/output.h"
#include "console/read.h"
#include "console/row.h"
#include "console/screen_ops.h"
#include "record_screens/entry_file.h"
#include "record_screens/export_file.h"
#include "record_screens/field_input.h"
#include "record_screens/fields.h"
#include "record_screens/shared_screens.h"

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

// Reads the values of a new record until they fit and its key is new.
Flow read_new_record(const Kind& k, TypedRecord& r) {
  const TextColumns columns = k.columns();
  if (read_fitting_words(columns, r) == Flow::input_ended) return Flow::input_ended;
  while (k.find_key(r.word[key_field]) >= 0) {
    console::print_line(k.entry_duplicate);
    if (read_fitting_words(columns, r) == Flow::input_ended) return Flow::input_ended;
  }
  return Flow::go_on;
}

// Takes the next record into the table. When input ends halfway nothing
// is added.
Flow take_record(const Kind& k) {
  TypedRecord typed{{}, k.columns().count};
  if (read_new_record(k, typed) == Flow::input_ended) return Flow::input_ended;
  k.append(typed.words());
  return Flow::go_on;
}

// What the answer after a record asks for.
enum class Answer { another, last, input_ended };

// Appends the record's line, asks whether to go on and closes the file.
Answer after_record(const Kind& k, EntryFile& file) {
  if (file.append(k.count() - 1) == Flow::input_ended) {
    file.abandon();
    return Answer::input_ended;
  }
  console::print(continue_question);
  console::flush_input();
  std::optional<char> answer = console::read_char();
  if (!answer) {
    file.abandon();
    return Answer::input_ended;
  }
  if (file.close() == Flow::input_ended) return Answer::input_ended;
  return *answer == 'y' ? Answer::another : Answer::last;
}

// The end of entry: the whole file rewritten from the table, then the main
// menu.
Screen finish(EntryFile& file) {
  if (file.end_visit() == Flow::input_ended) return Screen::end_of_run;
  console::clear_screen();
  return Screen::home;
}

// The end of entry once input has ended: what was accepted is saved.
Screen end_of_input(EntryFile& file, bool accepted_any) {
  if (accepted_any) (void)file.end_visit();
  return Screen::end_of_run;
}

// The table has no free slot: said, paused on, and the entry ends.
Screen table_full(const Kind& k, EntryFile& file, bool accepted_any) {
  console::Row full;
  full.add(k.records_of)
      .add("记录已满（最多")
      .add_number(k.capacity())
      .add("条），无法继续录入！\n");
  full.print();
  if (console::pause_screen() == Flow::input_ended) return end_of_input(file, accepted_any);
  return finish(file);
}

}  // namespace

Screen entry(const Kind& k) {
  EntryFile file(k);
  switch (file.begin()) {
    case EntryFile::Began::open: break;
    case EntryFile::Began::cannot_open: return open_failed(k);
    case EntryFile::Began::input_ended: return Screen::end_of_run;
  }
  console::print_line(k.entry_titles);

  bool accepted_any = false;
  for (;;) {
    if (k.count() >= k.capacity()) {
      file.abandon();
      return table_full(k, file, accepted_any);
    }
    if (take_record(k) == Flow::input_ended) {
      file.abandon();
      return end_of_input(file, accepted_any);
    }
    accepted_any = true;
    switch (after_record(k, file)) {
      case Answer::another: file.reopen(); break;
      case Answer::last: return finish(file);
      case Answer::input_ended: return end_of_input(file, accepted_any);
    }
  }
}

}  // namespace record_screens
