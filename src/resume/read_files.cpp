#include "resume/read_files.h"

#include <string>
#include <utility>

#include "platform/file_system.h"
#include "resume/fault_texts.h"
#include "resume/file_format.h"

namespace resume {

namespace {

Refused whole_file(std::string_view name, std::string message) {
  return {name, 0, std::move(message)};
}

}  // namespace

// A FIFO or anything else that is no regular file is refused without
// waiting for it: the start of the run must never be held up.
FileRead read_saved_file(std::string_view name) {
  files::WholeFile file = files::read_whole(std::string(name).c_str(), largest_saved_file);
  switch (file.outcome) {
    case files::Read::read: return FileBytes{std::move(file.bytes)};
    case files::Read::missing: return FileBytes{};
    case files::Read::not_regular: return whole_file(name, faults::not_regular_file());
    case files::Read::cannot_read: break;
    case files::Read::too_large: return whole_file(name, faults::too_large(largest_saved_file));
  }
  return whole_file(name, faults::cannot_read());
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
