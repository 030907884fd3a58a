#include "record_screens/export_file.h"

#include "console/output.h"
#include "console/screen_ops.h"
#include "resume/file_format.h"
#include "resume/kept_files.h"
#include "resume/select_file.h"

namespace record_screens {

namespace {

constexpr std::string_view line_end = "\r\n";

// The whole file as a rewrite leaves it: the header, then one line per
// record of the table.
std::string export_content(const Kind& k) {
  std::string content = std::string(k.file_header) + std::string(line_end);
  for (int pos = 0; pos <= *k.last; ++pos) content += k.file_line(pos) + std::string(line_end);
  return content;
}

}  // namespace

files::Opened ExportFile::open(const char* name, files::Access access) {
  queued_.clear();
  failed_ = false;
  return file_.open(name, access);
}

void ExportFile::write_line(std::string_view text) {
  queued_ += text;
  queued_ += line_end;
}

files::Written ExportFile::flush() {
  if (!queued_.empty() && file_.append(queued_) != files::Written::written) failed_ = true;
  queued_.clear();
  return failed_ ? files::Written::write_failed : files::Written::written;
}

files::Written ExportFile::close() {
  if (!file_.is_open()) return files::Written::write_failed;
  files::Written sent = flush();
  files::Written closed = file_.close();
  return sent == files::Written::written ? closed : sent;
}

console::Flow report_file_failure(std::string_view message) {
  console::print_line(message);
  return console::pause_screen();
}

console::Flow save_whole_file(const char* name, std::string_view content) {
  switch (files::replace(name, content)) {
    case files::Saved::saved: break;
    case files::Saved::cannot_open: return report_file_failure(open_failed_text);
    case files::Saved::write_failed: return report_file_failure(write_failed_text);
  }
  return console::Flow::go_on;
}

console::Flow rewrite_export(const Kind& k) {
  return save_whole_file(k.file_name, export_content(k));
}

console::Flow save_selections() {
  if (!resume::selections_kept()) return console::Flow::go_on;
  return save_whole_file(std::string(resume::select_file_name).c_str(),
                         resume::select_file_content());
}

}  // namespace record_screens
