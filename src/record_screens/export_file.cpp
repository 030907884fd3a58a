#include "record_screens/export_file.h"

#include "console/output.h"
#include "console/screen_ops.h"
#include "record_screens/kind.h"

namespace record_screens {

ExportFile::~ExportFile() {
  if (file_) std::fclose(file_);
}

bool ExportFile::open(const char* name, const char* mode) {
  file_ = std::fopen(name, mode);
  failed_ = false;
  return file_ != nullptr;
}

bool ExportFile::is_empty() { return std::fgetc(file_) == EOF; }

void ExportFile::write_line(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
  if (std::fwrite("\r\n", 1, 2, file_) != 2) failed_ = true;
}

bool ExportFile::flush() {
  if (std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}

bool ExportFile::close() {
  if (!file_) return false;
  bool ok = std::fflush(file_) == 0 && !failed_;
  if (std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  return ok;
}

bool report_file_failure(std::string_view message) {
  console::print_line(message);
  return console::pause_screen();
}

bool rewrite_export(const Kind& k) {
  ExportFile file;
  if (!file.open(k.file_name, "wb")) return report_file_failure(open_failed_text);
  file.write_line(k.file_header);
  for (int pos = 0; pos <= *k.last; ++pos) file.write_line(k.file_line(pos));
  if (!file.close()) return report_file_failure(write_failed_text);
  return true;
}

}  // namespace record_screens
