// The store of a resumed run: student.txt, course.txt and select.txt, kept
// so that the next start loads them again. A change that rewrites more
// than one file is one commit (saving/commit.h), with every file that is
// behind the tables; an entry appends its lines and a choice its line
// where the file holds exactly what a rewrite would write, and saves the
// file whole otherwise. What is known of the files on the disk
// (resume/kept_files.h) and the commit record a failed rename left
// (saving::Committer) live here from the start to the run's end.
#pragma once

#include <string>
#include <vector>

#include "resume/kept_files.h"
#include "resume/load.h"
#include "saving/commit.h"
#include "store/text_store.h"

namespace store {

class KeptFilesStore : public TextStore {
 public:
  // The store of tables just loaded from the files, which stood as `forms`
  // says.
  KeptFilesStore(records::Tables& tables, const resume::FileForms& forms);

  TypedValues typed_values() const override { return TypedValues::words; }
  Told choose(std::string_view student_key, std::string_view course_key,
              const Apply& apply) override;

  [[nodiscard]] console::Flow save(const records::RecordFile& f, Rewrites rewrites) override;
  bool behind(const records::RecordFile& f) const override { return kept_.is_behind(f.name); }
  void holds_header_alone(const records::RecordFile& f) override { kept_.note_in_form(f.name); }
  Append append_of(const records::RecordFile& f, bool file_open) override;
  void append_failed(const records::RecordFile& f) override;
  [[nodiscard]] console::Flow end_entry(const records::RecordFile& f) override;

  // For the run's end: the files whose new content the commit record
  // still holds, and whether a change is in the tables that no file holds.
  const std::vector<std::string>& names_held_by_record() const {
    return commits_.names_held_by_record();
  }
  bool changes_unsaved() const { return kept_.changes_unsaved(); }

 private:
  struct Due;
  console::Flow commit_with_behind(std::vector<Due> due);
  console::Flow save_new_selection();
  files::ContentPieces select_pieces() const;
  bool in_form(const records::RecordFile& f) const;

  resume::KeptFiles kept_;
  saving::Committer commits_;
};

}  // namespace store
