// The export file of the entry screen, from its header to the last line
// appended: entry itself only says when. Each accepted record's line is
// appended at once; a write that fails is shown once, at the line or at
// the close, whichever meets it first. A line never lands after a last
// line without its line end, and never in a file that is behind the table
// (a resumed run rewrites such a file before its first append).
#pragma once

#include "console/flow.h"
#include "record_screens/export_file.h"
#include "records/file_format.h"

namespace record_screens {

class EntryFile {
 public:
  explicit EntryFile(const records::RecordFile& f) : f_(f) {}

  enum class Began {
    open,         // ready for the first record
    cannot_open,  // the file cannot be opened for entry at all
    input_ended,  // input ended at the pause after a failure
  };

  // Makes the file ready: in a resumed run a file behind the table is
  // rewritten from it first, and an empty or missing file gets its header
  // line; a failure of either is shown with a pause. Then opens it.
  Began begin();

  // Appends the line of the record at pos; a failure is shown with a pause.
  // In a resumed run a file that is behind the table, or that could not be
  // opened again, takes no line: the whole file is saved instead (after
  // settling a commit record the run left), so that the record is kept
  // before it is confirmed.
  [[nodiscard]] console::Flow append(int pos);

  // Opens the file again for the next record. One that cannot be opened
  // only stops the appending; the rewrite at the end tells of the trouble.
  void reopen();

  // Closes the file; a failure not shown yet is shown with a pause.
  [[nodiscard]] console::Flow close();

  // Closes the file without a word: the entry is ending anyway.
  void abandon();

  // The end of the visit: the whole file rewritten from the table, as
  // always, unless a resumed run's file already holds exactly that, when
  // what was appended is only flushed to the disk.
  [[nodiscard]] console::Flow end_visit();

 private:
  console::Flow prepare();
  console::Flow save_whole();

  const records::RecordFile& f_;
  ExportFile file_;             // open from a record's start to its answer
  bool failure_shown_ = false;  // a failed write has been shown since the open
  bool line_end_due_ = false;   // the file's last line lacks its line end
};

}  // namespace record_screens
