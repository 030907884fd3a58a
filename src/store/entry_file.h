// The table's file during an entry visit of a text store, from its header
// to the last line appended: the entry screen only says when. Each
// accepted record's line is appended at once; a write that fails is shown
// once, at the line or at the close, whichever meets it first. A line
// never lands after a last line without its line end, and never in a file
// that is behind the table (its store saves such a file whole instead).
#pragma once

#include "console/flow.h"
#include "records/file_format.h"
#include "store/text_file.h"
#include "store/text_store.h"

namespace store {

class EntryFile {
 public:
  EntryFile(TextStore& files, const records::RecordFile& f) : files_(files), f_(f) {}

  enum class Began {
    open,         // ready for the first record
    cannot_open,  // the file cannot be opened for entry at all
    input_ended,  // input ended at the pause after a failure
  };

  // Makes the file ready: a file behind the table is saved whole from it
  // first, and an empty or missing file gets its header line; a failure of
  // either is shown with a pause. Then opens it.
  Began begin();

  // Appends the line of the record at pos, or leaves it to the store as
  // the store says (TextStore::append_of); a failure is shown with a pause.
  [[nodiscard]] console::Flow append(int pos);

  // Opens the file again for the next record. One that cannot be opened
  // only stops the appending; the end of the visit tells of the trouble.
  void reopen();

  // Closes the file; a failure not shown yet is shown with a pause.
  [[nodiscard]] console::Flow close();

  // Closes the file without a word: the entry is ending anyway.
  void abandon();

  // The end of the visit, as the store ends an entry.
  [[nodiscard]] console::Flow end_visit();

 private:
  console::Flow prepare();
  console::Flow save_whole();

  TextStore& files_;
  const records::RecordFile& f_;
  AppendedFile file_;           // open from a record's start to its answer
  bool failure_shown_ = false;  // a failed write has been shown since the open
  bool line_end_due_ = false;   // the file's last line lacks its line end
};

}  // namespace store
