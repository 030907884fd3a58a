// What both text stores do with a file: a table's file made from the
// tables (records/file_format.h), a file open for appending lines, and a
// failure shown long enough to be read. Lines are written in binary mode
// with CR LF after every line on every platform. Write and close failures
// are caught, so a save that failed never passes for a success.
#pragma once

#include <string>
#include <string_view>

#include "console/flow.h"
#include "platform/file_system.h"
#include "records/file_format.h"
#include "records/tables.h"

namespace store {

// A table's file open for appending lines.
class AppendedFile {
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
// record of its table.
std::string file_content(const records::RecordFile& f, const records::Tables& t);

// The same content in pieces of a few hundred KiB, made in one buffer
// while `put` takes them, so that a large table is never held whole.
void file_pieces(const records::RecordFile& f, const records::Tables& t,
                 const files::PieceSink& put);

// The content of the file for a save, made from the tables as they stand
// when the save writes it.
files::ContentPieces pieces_of(const records::RecordFile& f, const records::Tables& t);

}  // namespace store
