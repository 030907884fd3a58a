// What the two stores of text files share: the plain files of a run
// without options (plain_files_store.h) and the kept files of a resumed
// run (kept_files_store.h). The tables take each change first and the
// files are written after it, so a write that fails leaves the change in
// the tables, shown, for the next save or the run's end to tell of. The
// entry visit appends each record's line as it is accepted; where the two
// stores part ways is asked of them through the steps below.
#pragma once

#include <memory>

#include "console/flow.h"
#include "records/file_format.h"
#include "records/tables.h"
#include "store/store.h"

namespace store {

// What a change to a table rewrites.
enum class Rewrites {
  table_file,       // the table's own file: an entry, a rewrite of the table
  with_selections,  // and select.txt: an edit or a removal, which may change a key it names
};

// Where the line of a record just entered goes.
enum class Append {
  to_file,     // appended to the file open for the entry
  left_out,    // nowhere now: the rewrite at the visit's end saves it
  whole_file,  // the whole file is saved at once, the record in it
};

class TextStore : public Store {
 public:
  explicit TextStore(records::Tables& tables) : tables_(tables) {}

  std::unique_ptr<EntryVisit> entry_visit(Table t) override;
  Told replace(Table t, int pos, std::string_view old_key, Words words,
               const Apply& apply) override;
  Told remove(Table t, int pos, std::string_view key, const Apply& apply) override;

  // The table's file rewritten whole from the tables (renew_stu and
  // renew_cou); a failure is shown with a pause.
  [[nodiscard]] console::Flow rewrite(Table t) { return save(file_of(t), Rewrites::table_file); }

  static const records::RecordFile& file_of(Table t) {
    return t == Table::students ? records::student_file() : records::course_file();
  }

  const records::Tables& tables() const { return tables_; }

  // --- The steps in which the two stores differ ---

  // Saves a change to the table's file (and select.txt when it rewrites
  // it); a failure is shown with a pause, and the tables keep the change.
  [[nodiscard]] virtual console::Flow save(const records::RecordFile& f, Rewrites rewrites) = 0;

  // Whether the file lacks a change of the tables, so that no line may be
  // appended to it before it is saved whole.
  virtual bool behind(const records::RecordFile& f) const = 0;

  // The file of an empty table was empty and now holds its header alone,
  // as a rewrite would write it.
  virtual void holds_header_alone(const records::RecordFile& f) = 0;

  // Where the line of a record just entered goes, with the entry's file
  // open or not.
  virtual Append append_of(const records::RecordFile& f, bool file_open) = 0;

  // An append to the file, or its close, failed: the file lacks a change.
  virtual void append_failed(const records::RecordFile& f) = 0;

  // The end of an entry visit that entered at least one record.
  [[nodiscard]] virtual console::Flow end_entry(const records::RecordFile& f) = 0;

 protected:
  records::Tables& tables_;
};

}  // namespace store
