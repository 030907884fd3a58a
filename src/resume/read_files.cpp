#include "resume/read_files.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

#include "resume/fault_texts.h"
#include "resume/file_format.h"

namespace resume {

namespace {

namespace fs = std::filesystem;

Refused whole_file(std::string_view name, std::string message) {
  return {name, 0, std::move(message)};
}

}  // namespace

// Only a regular file is opened: opening a FIFO would wait for a writer
// and hold the start of the run up for good.
FileRead read_saved_file(std::string_view name) {
  const fs::path path{std::string(name)};
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) return FileBytes{};
  if (error) return whole_file(name, faults::cannot_read());
  if (!fs::is_regular_file(status)) return whole_file(name, faults::not_regular_file());

  std::ifstream in(path, std::ios::binary);
  if (!in) return whole_file(name, faults::cannot_read());
  // One byte more than is allowed tells a file that is too large.
  std::string bytes(largest_saved_file + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return whole_file(name, faults::cannot_read());
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > largest_saved_file)
    return whole_file(name, faults::too_large(largest_saved_file));
  return FileBytes{std::move(bytes)};
}

ReadOutcome read_saved_files() {
  SavedFiles files;
  for (auto [name, bytes] :
       {std::pair{student_file_name, &files.students}, std::pair{course_file_name, &files.courses},
        std::pair{select_file_name, &files.selections}}) {
    FileRead read = read_saved_file(name);
    if (auto* refused = std::get_if<Refused>(&read)) return std::move(*refused);
    *bytes = std::get<FileBytes>(std::move(read));
  }
  return files;
}

LoadOutcome load_saved_files() {
  ReadOutcome read = read_saved_files();
  if (auto* refused = std::get_if<Refused>(&read)) return std::move(*refused);
  return load_tables(std::get<SavedFiles>(read));
}

}  // namespace resume
