// The export files student.txt and course.txt: their content and the
// messages of their failures. Lines are written in binary mode with CR LF
// after every line on every platform. Write and close failures are caught,
// so a save that failed never passes for a success.
#pragma once

#include <string>
#include <string_view>

#include "console/flow.h"
#include "platform/file_system.h"
#include "record_screens/kind.h"

namespace record_screens {

inline constexpr std::string_view open_failed_text = "\n打开文件失败,无法保存至文件。";
inline constexpr std::string_view write_failed_text = "\n写入文件失败,无法保存至文件。";

// An export file open for appending lines.
class ExportFile {
 public:
  files::Opened open(const char* name, files::Access access);
  bool is_open() const { return file_.is_open(); }

  // Whether the file holds any byte at all (read from the start).
  files::Content content() { return file_.content(); }

  // Queues the text and a CR LF.
  void write_line(std::string_view text);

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

// Replaces the whole file with the content, all or nothing; a failure is
// shown with a pause.
[[nodiscard]] console::Flow save_whole_file(const char* name, std::string_view content);

// Rewrites the table's export file from the whole table (renew_stu and
// renew_cou).
[[nodiscard]] console::Flow rewrite_export(const Kind& k);

// In a resumed run, rewrites select.txt from the selections, after a
// change to them or to a key they name; in any other run, nothing.
[[nodiscard]] console::Flow save_selections();

}  // namespace record_screens
