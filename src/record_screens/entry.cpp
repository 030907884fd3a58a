// The entry screen: new records one after another into the next free slots,
// each line appended to the export file as it is accepted, and the whole
// file rewritten at the end.
#include <optional>

#include "console/output.h"
#include "console/read.h"
#include "console/screen_ops.h"
#include "record_screens/export_file.h"
#include "record_screens/field_input.h"
#include "record_screens/kind.h"

namespace record_screens {

namespace {

constexpr std::string_view open_failed_short = "打开文件失败！";
constexpr std::string_view continue_question = "\n录入成功，继续录入输入y，返回上一级请按任意键：";

// An empty or missing file gets its header line before the first record.
// A file that cannot be opened here is left for the next open to report.
bool ensure_header(const Kind& k) {
  ExportFile file;
  if (file.open(k.file_name, files::Access::read_and_append) != files::Opened::opened) return true;
  if (file.content() == files::Content::empty) file.write_line(k.file_header);
  if (file.close() != files::Written::written) return report_file_failure(write_failed_text);
  return true;
}

// Reads the values of the new record at pos until they fit and its key is
// new. False when input ended first.
bool read_new_record(const Kind& k, int pos, TypedRecord& r) {
  TextFields fields = k.fields_at(pos);
  if (!read_words(r) || !check_lengths(fields, r)) return false;
  while (find_in(k, key_field, r.word[key_field], pos - 1) >= 0) {
    console::print_line(k.entry_duplicate);
    if (!read_words(r) || !check_lengths(fields, r)) return false;
  }
  store_all(fields, r);
  return true;
}

// The end of entry once input has ended: what was accepted is saved.
menus::Screen end_of_input(const Kind& k, bool accepted_any) {
  if (accepted_any) (void)k.renew();
  return menus::Screen::end_of_run;
}

}  // namespace

menus::Screen entry(const Kind& k) {
  if (!ensure_header(k)) return menus::Screen::end_of_run;

  ExportFile file;
  if (file.open(k.file_name, files::Access::read_and_append) != files::Opened::opened) {
    console::print(open_failed_short);
    if (!console::pause_screen()) return menus::Screen::end_of_run;
    console::clear_screen();
    return k.after_entry_open_failure;
  }
  console::print_line(k.entry_titles);

  bool accepted_any = false;
  for (;;) {
    if (*k.last + 1 >= k.capacity) {
      (void)file.close();
      console::print_line(k.entry_full);
      if (!console::pause_screen()) return end_of_input(k, accepted_any);
      break;
    }
    *k.last += 1;
    int pos = *k.last;
    k.start_record(pos);
    TypedRecord typed{{}, k.fields_at(pos).count};
    if (!read_new_record(k, pos, typed)) {
      *k.last -= 1;  // the half-typed record is given up
      (void)file.close();
      return end_of_input(k, accepted_any);
    }
    accepted_any = true;

    bool line_failed = false;  // reported once, not again at the close
    if (file.is_open()) {
      file.write_line(k.file_line(pos));
      line_failed = file.flush() != files::Written::written;
      if (line_failed && !report_file_failure(write_failed_text)) {
        (void)file.close();
        return end_of_input(k, accepted_any);
      }
    }
    console::print(continue_question);
    console::flush_input();
    std::optional<char> answer = console::read_char();
    bool close_failed =
        file.is_open() && file.close() != files::Written::written && !line_failed;
    if (!answer) return end_of_input(k, accepted_any);
    if (close_failed && !report_file_failure(write_failed_text)) return end_of_input(k, accepted_any);
    if (*answer != 'y') break;
    // A file that cannot be reopened only stops the appending; the rewrite
    // at the end reports the trouble.
    (void)file.open(k.file_name, files::Access::append_only);
  }

  if (!k.renew()) return menus::Screen::end_of_run;
  console::clear_screen();
  return menus::Screen::home;
}

}  // namespace record_screens
