#include "record_screens/export_file.h"

#include "console/output.h"
#include "console/screen_ops.h"
#include "records/tables.h"
#include "records/file_format.h"
#include "resume/kept_files.h"
#include "resume/select_file.h"
#include "saving/commit.h"
#include "saving/whole_file.h"

#include <algorithm>
#include <vector>

namespace record_screens {

namespace {

using records::line_end;

const std::string select_name(records::select_file_name);

console::Flow report_saved(files::Saved saved) {
  switch (saved) {
    case files::Saved::saved: break;
    case files::Saved::cannot_open: return report_file_failure(open_failed_text);
    case files::Saved::write_failed: return report_file_failure(write_failed_text);
  }
  return console::Flow::go_on;
}

// One file of a resumed run's commit, and how its new content is made
// from the tables. A file of the change itself lacks the change when the
// commit fails; a file carried along stays behind as it was.
struct Due {
  std::string name;
  files::ContentPieces pieces;
  resume::Lag lag = resume::Lag::unsaved;
};

files::ContentPieces export_of(const records::RecordFile& f) {
  return [&f](const files::PieceSink& put) { export_pieces(f, put); };
}

// Commits the files of a change together with every file behind the
// tables, and notes what the disk then holds: a file whose new content
// still waits in the commit record stays behind, so that nothing is
// appended to its old content before the record is settled.
console::Flow commit_with_behind(std::vector<Due> due) {
  for (const resume::Behind& b : resume::files_behind()) {
    bool in_change =
        std::any_of(due.begin(), due.end(), [&](const Due& d) { return d.name == b.name; });
    if (!in_change)
      due.push_back(
          {b.name, b.content, b.lag == resume::Lag::pending ? resume::Lag::unsaved : b.lag});
  }
  std::vector<saving::NewContent> contents;
  for (const Due& d : due) contents.push_back({d.name.c_str(), {}, d.pieces});
  saving::Committed committed = saving::commit(contents);
  for (Due& d : due) {
    switch (committed) {
      case saving::Committed::saved: resume::note_saved(d.name); break;
      case saving::Committed::renames_pending:
        resume::note_behind(d.name, resume::Lag::pending, std::move(d.pieces));
        break;
      case saving::Committed::cannot_open:
      case saving::Committed::write_failed:
        resume::note_behind(d.name, d.lag, std::move(d.pieces));
        break;
    }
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

std::string export_content(const records::RecordFile& f) { return files::whole_of(export_of(f)); }

void export_pieces(const records::RecordFile& f, const files::PieceSink& put) {
  constexpr std::size_t piece_bytes = std::size_t{256} << 10;
  const records::Tables& t = records::tables();
  std::string piece = f.header + std::string(line_end);
  piece.reserve(piece_bytes + 4096);
  for (int pos = 0, n = f.records(t); pos < n; ++pos) {
    f.add_line(t, pos, piece);
    if (piece.size() >= piece_bytes) {
      if (!put(piece)) return;
      piece.clear();
    }
  }
  put(piece);
}

console::Flow save_change(const records::RecordFile& f, Rewrites rewrites) {
  if (!resume::selections_kept())
    return report_saved(saving::replace(f.name, export_of(f), saving::InPlace::allowed));
  std::vector<Due> due{{f.name, export_of(f)}};
  if (rewrites == Rewrites::with_selections) {
    resume::note_counts_changed();
    due.push_back({select_name, resume::select_file_pieces});
  }
  return commit_with_behind(std::move(due));
}

console::Flow rewrite_export(const records::RecordFile& f) { return save_change(f, Rewrites::table_file); }

console::Flow save_new_selection() {
  if (!resume::selections_kept()) return console::Flow::go_on;
  resume::note_counts_changed();
  // An appended line may name a record that a failed save left out of its
  // file, which the next start would refuse: then the files go together.
  // A file whose change waits in a commit record takes nothing either: the
  // record's settling would rename its new content over the appended line.
  if (!resume::select_file_in_step() || resume::changes_behind())
    return commit_with_behind({{select_name, resume::select_file_pieces}});
  files::AppendFile file;
  if (file.open(select_name.c_str(), files::Access::append_only) != files::Opened::opened) {
    resume::note_behind(select_name, resume::Lag::unsaved, resume::select_file_pieces);
    return report_file_failure(open_failed_text);
  }
  bool whole = file.append(resume::select_line(records::tables().x())) == files::Written::written &&
      file.sync() == files::Written::written;
  if (file.close() == files::Written::written && whole) return console::Flow::go_on;
  resume::note_behind(select_name, resume::Lag::unsaved, resume::select_file_pieces);
  return report_file_failure(write_failed_text);
}

bool export_in_step(const records::RecordFile& f) {
  const std::vector<resume::Behind>& behind = resume::files_behind();
  return std::none_of(behind.begin(), behind.end(),
                      [&](const resume::Behind& b) { return b.name == f.name; });
}

bool export_in_form(const records::RecordFile& f) {
  return resume::selections_kept() && export_in_step(f) && resume::in_form(f.name);
}

files::Written sync_export(const records::RecordFile& f) {
  files::AppendFile file;
  if (file.open(f.name, files::Access::append_only) != files::Opened::opened)
    return files::Written::write_failed;
  bool synced = file.sync() == files::Written::written;
  return file.close() == files::Written::written && synced ? files::Written::written
                                                           : files::Written::write_failed;
}

void note_export_behind(const records::RecordFile& f) {
  if (resume::selections_kept())
    resume::note_behind(f.name, resume::Lag::unsaved, export_of(f));
}

}  // namespace record_screens
