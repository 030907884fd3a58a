#include "record_screens/export_file.h"

#include "console/output.h"
#include "console/screen_ops.h"
#include "records/tables.h"
#include "resume/file_format.h"
#include "resume/kept_files.h"
#include "resume/select_file.h"
#include "saving/commit.h"
#include "saving/whole_file.h"

#include <algorithm>
#include <vector>

namespace record_screens {

namespace {

constexpr std::string_view line_end = "\r\n";

const std::string select_name(resume::select_file_name);

console::Flow report_saved(files::Saved saved) {
  switch (saved) {
    case files::Saved::saved: break;
    case files::Saved::cannot_open: return report_file_failure(open_failed_text);
    case files::Saved::write_failed: return report_file_failure(write_failed_text);
  }
  return console::Flow::go_on;
}

// One file of a resumed run's commit and its new content.
// A file of the change itself lacks the change when the commit fails; a
// file carried along stays behind as it was.
struct Due {
  std::string name;
  std::string content;
  resume::Lag lag = resume::Lag::unsaved;
  // When set, the content is made piece by piece as it is written, and
  // made whole only when it has to wait for a later save.
  files::ContentPieces pieces = {};
};

// select.txt as a change rewrites it: never held whole unless it must wait.
Due select_file_due() {
  return {select_name, {}, resume::Lag::unsaved, resume::select_file_pieces};
}

// Commits the files of a change together with every file behind the
// tables, and notes what the disk then holds.
console::Flow commit_with_behind(std::vector<Due> due) {
  for (const resume::Behind& b : resume::files_behind()) {
    bool in_change =
        std::any_of(due.begin(), due.end(), [&](const Due& d) { return d.name == b.name; });
    if (!in_change) due.push_back({b.name, b.content, b.lag});
  }
  std::vector<saving::NewContent> contents;
  for (const Due& d : due) contents.push_back({d.name.c_str(), d.content, d.pieces});
  saving::Committed committed = saving::commit(contents);
  bool made =
      committed == saving::Committed::saved || committed == saving::Committed::renames_pending;
  for (Due& d : due) {
    if (made)
      resume::note_saved(d.name);
    else
      resume::note_behind(d.name, d.pieces ? files::whole_of(d.pieces) : std::move(d.content),
                          d.lag);
  }
  switch (committed) {
    case saving::Committed::saved: break;
    case saving::Committed::cannot_open: return report_file_failure(open_failed_text);
    case saving::Committed::write_failed:
    case saving::Committed::renames_pending: return report_file_failure(write_failed_text);
  }
  return console::Flow::go_on;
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

void ExportFile::write_text(std::string_view lines) { queued_ += lines; }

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

std::string export_content(const Kind& k) {
  std::string content = std::string(k.file_header) + std::string(line_end);
  for (int pos = 0, n = k.count(); pos < n; ++pos) k.add_file_line(pos, content);
  return content;
}

console::Flow save_change(const Kind& k, Rewrites rewrites) {
  if (!resume::selections_kept())
    return report_saved(saving::replace(k.file_name, export_content(k), saving::InPlace::allowed));
  std::vector<Due> due{{k.file_name, export_content(k)}};
  if (rewrites == Rewrites::with_selections) due.push_back(select_file_due());
  return commit_with_behind(std::move(due));
}

console::Flow rewrite_export(const Kind& k) { return save_change(k, Rewrites::table_file); }

console::Flow save_new_selection() {
  if (!resume::selections_kept()) return console::Flow::go_on;
  // An appended line may name a record that a failed save left out of its
  // file, which the next start would refuse: then the files go together.
  if (!resume::select_file_in_step() || resume::changes_unsaved())
    return commit_with_behind({{select_name, resume::select_file_content()}});
  files::AppendFile file;
  if (file.open(select_name.c_str(), files::Access::append_only) != files::Opened::opened) {
    resume::note_behind(select_name, resume::select_file_content(), resume::Lag::unsaved);
    return report_file_failure(open_failed_text);
  }
  bool whole = file.append(resume::select_line(records::tables().x())) == files::Written::written &&
      file.sync() == files::Written::written;
  if (file.close() == files::Written::written && whole) return console::Flow::go_on;
  resume::note_behind(select_name, resume::select_file_content(), resume::Lag::unsaved);
  return report_file_failure(write_failed_text);
}

bool export_in_step(const Kind& k) {
  const std::vector<resume::Behind>& behind = resume::files_behind();
  return std::none_of(behind.begin(), behind.end(),
                      [&](const resume::Behind& b) { return b.name == k.file_name; });
}

void note_export_behind(const Kind& k) {
  if (resume::selections_kept())
    resume::note_behind(k.file_name, export_content(k), resume::Lag::unsaved);
}

}  // namespace record_screens
