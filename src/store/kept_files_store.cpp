#include "store/kept_files_store.h"

#include <algorithm>
#include <utility>

#include "resume/select_file.h"
#include "store/text_file.h"

namespace store {

namespace {

const std::string select_name(records::select_file_name);

bool is_there(const char* name) {
  return files::read_whole(name, 0).outcome != files::Read::missing;
}

// Makes what was appended to the file last on the disk, where the rewrite
// it stands in for would have; write_failed when that failed.
files::Written sync_file(const char* name) {
  files::AppendFile file;
  if (file.open(name, files::Access::append_only) != files::Opened::opened)
    return files::Written::write_failed;
  bool synced = file.sync() == files::Written::written;
  return file.close() == files::Written::written && synced ? files::Written::written
                                                           : files::Written::write_failed;
}

}  // namespace

// One file of a commit, and how its new content is made from the tables.
// A file of the change itself lacks the change when the commit fails; a
// file carried along stays behind as it was.
struct KeptFilesStore::Due {
  std::string name;
  files::ContentPieces pieces;
  resume::Lag lag = resume::Lag::unsaved;
};

// A file that loaded only by forgiveness is behind the tables in form:
// the first save of a change, or an append, rewrites it whole first. A
// file in the program's own form holds what a rewrite would write, but for
// course.txt, whose counts are counted again from select.txt and may
// differ, and a missing file, which lacks even its header.
KeptFilesStore::KeptFilesStore(records::Tables& tables, const resume::FileForms& forms)
    : TextStore(tables) {
  using resume::Form;
  for (auto [f, form] : {std::pair{&records::student_file(), forms.students},
                         std::pair{&records::course_file(), forms.courses}}) {
    if (form == Form::forgiven)
      kept_.note_behind(f->name, resume::Lag::forgiven, pieces_of(*f, tables_));
    else if (f->name != records::course_file_name && is_there(f->name))
      kept_.note_in_form(f->name);
  }
  if (forms.selections == Form::forgiven)
    kept_.note_behind(select_name, resume::Lag::forgiven, select_pieces());
}

files::ContentPieces KeptFilesStore::select_pieces() const {
  return [this](const files::PieceSink& put) { resume::select_file_pieces(tables_, put); };
}

// Commits the files of a change together with every file behind the
// tables, and notes what the disk then holds: a file whose new content
// still waits in the commit record stays behind, so that nothing is
// appended to its old content before the record is settled.
console::Flow KeptFilesStore::commit_with_behind(std::vector<Due> due) {
  for (const resume::Behind& b : kept_.files_behind()) {
    bool in_change =
        std::any_of(due.begin(), due.end(), [&](const Due& d) { return d.name == b.name; });
    if (!in_change)
      due.push_back(
          {b.name, b.content, b.lag == resume::Lag::pending ? resume::Lag::unsaved : b.lag});
  }
  std::vector<saving::NewContent> contents;
  for (const Due& d : due) contents.push_back({d.name.c_str(), {}, d.pieces});
  saving::Committed committed = commits_.commit(contents);
  for (Due& d : due) {
    switch (committed) {
      case saving::Committed::saved: kept_.note_saved(d.name); break;
      case saving::Committed::renames_pending:
        kept_.note_behind(d.name, resume::Lag::pending, std::move(d.pieces));
        break;
      case saving::Committed::cannot_open:
      case saving::Committed::write_failed:
        kept_.note_behind(d.name, d.lag, std::move(d.pieces));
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

// The table's file, select.txt when the change rewrites it, and every
// file behind the tables, as one change; the files stay behind until a
// save succeeds.
console::Flow KeptFilesStore::save(const records::RecordFile& f, Rewrites rewrites) {
  std::vector<Due> due{{f.name, pieces_of(f, tables_)}};
  if (rewrites == Rewrites::with_selections) {
    kept_.note_counts_changed();
    due.push_back({select_name, select_pieces()});
  }
  return commit_with_behind(std::move(due));
}

Told KeptFilesStore::choose(std::string_view, std::string_view, const Apply& apply) {
  apply();
  return {Change::made, save_new_selection()};
}

// The new selection's line is appended to select.txt and flushed to the
// disk when the file holds exactly what a rewrite would write and no other
// file lacks a change; otherwise select.txt is committed whole with every
// file behind.
console::Flow KeptFilesStore::save_new_selection() {
  kept_.note_counts_changed();
  // An appended line may name a record that a failed save left out of its
  // file, which the next start would refuse: then the files go together.
  // A file whose change waits in a commit record takes nothing either: the
  // record's settling would rename its new content over the appended line.
  if (!kept_.select_file_in_step() || kept_.changes_behind())
    return commit_with_behind({{select_name, select_pieces()}});
  files::AppendFile file;
  if (file.open(select_name.c_str(), files::Access::append_only) != files::Opened::opened) {
    kept_.note_behind(select_name, resume::Lag::unsaved, select_pieces());
    return report_file_failure(open_failed_text);
  }
  bool whole = file.append(resume::select_line(tables_, tables_.x())) == files::Written::written &&
      file.sync() == files::Written::written;
  if (file.close() == files::Written::written && whole) return console::Flow::go_on;
  kept_.note_behind(select_name, resume::Lag::unsaved, select_pieces());
  return report_file_failure(write_failed_text);
}

// A file behind the table, or one the entry could not open again, takes
// no line: the whole file is saved instead (after settling a commit record
// the run left), so that the record is kept before it is confirmed.
Append KeptFilesStore::append_of(const records::RecordFile& f, bool file_open) {
  return file_open && !behind(f) ? Append::to_file : Append::whole_file;
}

void KeptFilesStore::append_failed(const records::RecordFile& f) {
  kept_.note_behind(f.name, resume::Lag::unsaved, pieces_of(f, tables_));
}

bool KeptFilesStore::in_form(const records::RecordFile& f) const {
  return !behind(f) && kept_.in_form(f.name);
}

// The rewrite at the end of an entry is left out when the file already
// holds byte for byte what it would write: what was appended is only
// flushed to the disk.
console::Flow KeptFilesStore::end_entry(const records::RecordFile& f) {
  if (in_form(f) && sync_file(f.name) == files::Written::written) return console::Flow::go_on;
  return save(f, Rewrites::table_file);
}

}  // namespace store
