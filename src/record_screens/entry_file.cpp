#include "record_screens/entry_file.h"

#include <string>

#include "records/tables.h"
#include "resume/kept_files.h"

namespace record_screens {

using console::Flow;

namespace {

using records::line_end;

}  // namespace

// A file that cannot be opened here is left for the open after it to
// report.
Flow EntryFile::prepare() {
  if (!export_in_step(f_) && save_change(f_, Rewrites::table_file) == Flow::input_ended)
    return Flow::input_ended;
  ExportFile file;
  if (file.open(f_.name, files::Access::read_and_append) != files::Opened::opened)
    return Flow::go_on;
  bool header_only = false;
  if (file.content() == files::Content::empty) {
    file.write_line(f_.header);
    header_only = true;
  }
  line_end_due_ = file.last_line() == files::LastLine::unended;
  if (file.close() != files::Written::written) return report_file_failure(write_failed_text);
  // An empty table's file is its header alone.
  if (header_only && f_.records(records::tables()) == 0) resume::note_in_form(f_.name);
  return Flow::go_on;
}

EntryFile::Began EntryFile::begin() {
  if (prepare() == Flow::input_ended) return Began::input_ended;
  failure_shown_ = false;
  if (file_.open(f_.name, files::Access::read_and_append) != files::Opened::opened)
    return Began::cannot_open;
  return Began::open;
}

Flow EntryFile::append(int pos) {
  if (resume::selections_kept() && (!file_.is_open() || !export_in_step(f_))) return save_whole();
  // A plain run appends only to a file it could open; the rewrite at the
  // end saves the rest.
  if (!file_.is_open()) return Flow::go_on;
  std::string line(line_end_due_ ? line_end : "");
  f_.add_line(records::tables(), pos, line);
  file_.write_text(line);
  if (file_.flush() == files::Written::written) {
    line_end_due_ = false;
    return Flow::go_on;
  }
  note_export_behind(f_);
  failure_shown_ = true;
  return report_file_failure(write_failed_text);
}

// A resumed run's record that no append may take is saved with the whole
// file, and the file opened again for the next one: the old file the
// appends went to has been renamed over.
Flow EntryFile::save_whole() {
  abandon();
  Flow shown = save_change(f_, Rewrites::table_file);
  failure_shown_ = !export_in_step(f_);
  line_end_due_ = false;
  if (shown == Flow::input_ended) return Flow::input_ended;
  (void)file_.open(f_.name, files::Access::append_only);
  return Flow::go_on;
}

void EntryFile::reopen() {
  failure_shown_ = false;
  (void)file_.open(f_.name, files::Access::append_only);
}

Flow EntryFile::close() {
  if (!file_.is_open()) return Flow::go_on;
  bool failed = file_.close() != files::Written::written;
  if (!failed || failure_shown_) return Flow::go_on;
  note_export_behind(f_);
  return report_file_failure(write_failed_text);
}

void EntryFile::abandon() {
  if (file_.is_open()) (void)file_.close();
}

Flow EntryFile::end_visit() {
  abandon();
  if (export_in_form(f_) && sync_export(f_) == files::Written::written) return Flow::go_on;
  return rewrite_export(f_);
}

}  // namespace record_screens
