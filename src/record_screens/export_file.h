// The export files student.txt and course.txt: opened, written and closed
// within one operation, in binary mode, with CR LF after every line on every
// platform. Write and close failures are caught, so a save that failed never
// passes for a success.
#pragma once

#include <cstdio>
#include <string_view>

namespace record_screens {

inline constexpr std::string_view open_failed_text = "\n打开文件失败,无法保存至文件。";
inline constexpr std::string_view write_failed_text = "\n写入文件失败,无法保存至文件。";

class ExportFile {
 public:
  ExportFile() = default;
  ~ExportFile();
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  bool open(const char* name, const char* mode);
  bool is_open() const { return file_ != nullptr; }

  // True when the file holds no byte at all (read from the start).
  bool is_empty();

  // Queues the text and a CR LF.
  void write_line(std::string_view text);

  // Sends what is queued to the file. False when any write so far failed.
  bool flush();

  // Closes the file. False when it was not open or any write or the close
  // failed.
  bool close();

 private:
  std::FILE* file_ = nullptr;  // the open file, or none
  bool failed_ = false;        // some write since opening failed
};

// Shows a file failure long enough to be read: the message, then a pause.
// False when input ended during the pause.
[[nodiscard]] bool report_file_failure(std::string_view message);

}  // namespace record_screens
