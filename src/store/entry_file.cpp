#include "store/entry_file.h"

#include <string>

#include "store/store.h"

namespace store {

using console::Flow;
using records::line_end;

// A file that cannot be opened here is left for the open after it to
// report.
Flow EntryFile::prepare() {
  if (files_.behind(f_) && files_.save(f_, Rewrites::table_file) == Flow::input_ended)
    return Flow::input_ended;
  AppendedFile file;
  if (file.open(f_.name, files::Access::read_and_append) != files::Opened::opened)
    return Flow::go_on;
  bool header_only = false;
  if (file.content() == files::Content::empty) {
    file.write_line(f_.header);
    header_only = true;
  }
  line_end_due_ = file.last_line() == files::LastLine::unended;
  if (file.close() != files::Written::written) return report_file_failure(write_failed_text);
  if (header_only && f_.records(files_.tables()) == 0) files_.holds_header_alone(f_);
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
  switch (files_.append_of(f_, file_.is_open())) {
    case Append::to_file: break;
    case Append::left_out: return Flow::go_on;
    case Append::whole_file: return save_whole();
  }
  std::string line(line_end_due_ ? line_end : "");
  f_.add_line(files_.tables(), pos, line);
  file_.write_text(line);
  if (file_.flush() == files::Written::written) {
    line_end_due_ = false;
    return Flow::go_on;
  }
  files_.append_failed(f_);
  failure_shown_ = true;
  return report_file_failure(write_failed_text);
}

// A record that no append may take is saved with the whole file, and the
// file opened again for the next one: the old file the appends went to
// has been renamed over.
Flow EntryFile::save_whole() {
  abandon();
  Flow shown = files_.save(f_, Rewrites::table_file);
  failure_shown_ = files_.behind(f_);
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
  files_.append_failed(f_);
  return report_file_failure(write_failed_text);
}

void EntryFile::abandon() {
  if (file_.is_open()) (void)file_.close();
}

Flow EntryFile::end_visit() {
  abandon();
  return files_.end_entry(f_);
}

}  // namespace store
