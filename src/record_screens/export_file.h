// The export files student.txt and course.txt: their content and the
// messages of their failures. Lines are written in binary mode with CR LF
// after every line on every platform. Write and close failures are caught,
// so a save that failed never passes for a success.
#pragma once

#include <string>
#include <string_view>

#include "console/flow.h"
#include "platform/file_system.h"
#include "records/file_format.h"
#include "store/store.h"

namespace record_screens {

using store::open_failed_text;
using store::write_failed_text;

// An export file open for appending lines.
class ExportFile {
 public:
  files::Opened open(const char* name, files::Access access);
  bool is_open() const { return file_.is_open(); }

  // Whether the file holds any byte at all (read from the start).
  files::Content content() { return file_.content(); }

  // How the file's last line ends (read from the file).
  files::LastLine last_line() { return file_.last_line(); }

  // Queues the text and a CR LF.
  void write_line(std::string_view text);

  // Queues lines that carry their own CR LF.
  void write_text(std::string_view lines);

  // Sends what is queued to the file: one write, so that a line is never
  // cut in two. write_failed when any write so far failed.
  files::Written flush();

  // Sends what is queued and closes the file. write_failed when it was not
  // open, or any write or the close failed.
  files::Written close();

 private:
  files::AppendFile file_;  // the open file, or none
  std::string queued_;      // lines not yet sent to it
  bool failed_ = false;     // some write since opening failed
};

// Shows a file failure long enough to be read: the message, then a pause.
[[nodiscard]] console::Flow report_file_failure(std::string_view message);

// The whole file as a rewrite leaves it: the header, then one line per
// record of the table.
std::string export_content(const records::RecordFile& f);

// The same content in pieces of a few hundred KiB, made in one buffer
// while `put` takes them, so that a large table is never held whole.
void export_pieces(const records::RecordFile& f, const files::PieceSink& put);

// What a change to a table rewrites.
enum class Rewrites {
  table_file,       // the table's own file: an entry, a rewrite of the table
  with_selections,  // and select.txt: an edit or a removal, which may change a key it names
};

// Saves a change to the table. A plain run rewrites the table's file
// alone, all or nothing, as always. A resumed run commits the table's file,
// select.txt when the change rewrites it, and every file that is behind
// the tables, as one change (saving/commit.h). A failure is shown with a
// pause; the tables keep the change, and in a resumed run the files stay
// behind until a save succeeds.
[[nodiscard]] console::Flow save_change(const records::RecordFile& f, Rewrites rewrites);

// Rewrites the table's export file from the whole table (renew_stu and
// renew_cou).
[[nodiscard]] console::Flow rewrite_export(const records::RecordFile& f);

// After a new selection at x, in a resumed run: its line is appended to
// select.txt and flushed to the disk when the file holds exactly what a
// rewrite would write and no other file lacks a change, and otherwise
// select.txt is committed whole with every file behind. Any other run
// writes nothing.
[[nodiscard]] console::Flow save_new_selection();

// In a resumed run, whether the table's file holds what a rewrite would
// write, so that lines may be appended to it.
bool export_in_step(const records::RecordFile& f);

// In a resumed run, whether the table's file holds byte for byte what a
// rewrite would write, so that the rewrite at the end of an entry may be
// left out. Never in any other run.
bool export_in_form(const records::RecordFile& f);

// Makes what was appended to the table's file last on the disk, where the
// rewrite it stands in for would have; write_failed when that failed.
files::Written sync_export(const records::RecordFile& f);

// In a resumed run, an append to the table's file failed: the file is
// behind until the next save. Nothing in any other run.
void note_export_behind(const records::RecordFile& f);

}  // namespace record_screens
