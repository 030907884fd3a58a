#include "record_screens/entry_file.h"

#include <string>

namespace record_screens {

using console::Flow;

namespace {

constexpr std::string_view line_end = "\r\n";

}  // namespace

// A file that cannot be opened here is left for the open after it to
// report.
Flow EntryFile::prepare() {
  if (!export_in_step(k_) && save_change(k_, Rewrites::table_file) == Flow::input_ended)
    return Flow::input_ended;
  ExportFile file;
  if (file.open(k_.file_name, files::Access::read_and_append) != files::Opened::opened)
    return Flow::go_on;
  if (file.content() == files::Content::empty) file.write_line(k_.file_header);
  line_end_due_ = file.last_line() == files::LastLine::unended;
  if (file.close() != files::Written::written) return report_file_failure(write_failed_text);
  return Flow::go_on;
}

EntryFile::Began EntryFile::begin() {
  if (prepare() == Flow::input_ended) return Began::input_ended;
  failure_shown_ = false;
  if (file_.open(k_.file_name, files::Access::read_and_append) != files::Opened::opened)
    return Began::cannot_open;
  return Began::open;
}

Flow EntryFile::append(int pos) {
  // A resumed run appends only to a file that holds the table up to this
  // record; the rewrite at the end saves the rest.
  if (!file_.is_open() || !export_in_step(k_)) return Flow::go_on;
  std::string line(line_end_due_ ? line_end : "");
  k_.add_file_line(pos, line);
  file_.write_text(line);
  if (file_.flush() == files::Written::written) {
    line_end_due_ = false;
    return Flow::go_on;
  }
  note_export_behind(k_);
  failure_shown_ = true;
  return report_file_failure(write_failed_text);
}

void EntryFile::reopen() {
  failure_shown_ = false;
  (void)file_.open(k_.file_name, files::Access::append_only);
}

Flow EntryFile::close() {
  if (!file_.is_open()) return Flow::go_on;
  bool failed = file_.close() != files::Written::written;
  if (!failed || failure_shown_) return Flow::go_on;
  note_export_behind(k_);
  return report_file_failure(write_failed_text);
}

void EntryFile::abandon() {
  if (file_.is_open()) (void)file_.close();
}

}  // namespace record_screens
