#include "resume/read_files.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/file_system.h"
#include "records/columns.h"
#include "resume/fault_texts.h"
#include "resume/file_format.h"

namespace resume {

namespace {

Refused whole_file(std::string_view name, std::string message) {
  return {name, 0, std::move(message)};
}

// The bytes of the widest line of each file, its line end included.
template <class Record>
std::size_t widest_text_cells(std::span<const records::Column<Record>> columns,
                              const records::Limits& limits) {
  std::size_t bytes = 0;
  for (const records::Column<Record>& c : columns) bytes += records::width_of(c, limits) + 1;
  return bytes;  // the cells and a tab or the CR after each
}

std::size_t widest_line(const records::Limits& limits) {
  const std::size_t student =
      widest_text_cells<records::student_info>(records::student_columns, limits) + 1;
  // Six cells and their tabs, the empty cell's tab, a count of up to ten
  // digits, CR LF.
  const std::size_t course =
      widest_text_cells<records::course_info>(records::course_columns, limits) + 1 + 10 + 1;
  const std::size_t selection =
      records::width_of(records::student_columns[records::key_column], limits) +
      records::width_of(records::course_columns[records::key_column], limits) + 3;
  return std::max({student, course, selection});
}

constexpr std::size_t least_limit = 64 * 1024;

}  // namespace

std::size_t largest_saved_file(const records::Limits& limits) {
  const std::size_t header = course_header().size() + line_end.size();
  return std::max(least_limit,
                  header + static_cast<std::size_t>(limits.capacity) * widest_line(limits));
}

// A FIFO or anything else that is no regular file is refused without
// waiting for it: the start of the run must never be held up.
FileRead read_saved_file(std::string_view name, const records::Limits& limits) {
  const std::size_t largest = largest_saved_file(limits);
  files::WholeFile file = files::read_whole(std::string(name).c_str(), largest);
  switch (file.outcome) {
    case files::Read::read: return FileBytes{std::move(file.bytes)};
    case files::Read::missing: return FileBytes{};
    case files::Read::not_regular: return whole_file(name, faults::not_regular_file());
    case files::Read::cannot_read: break;
    case files::Read::too_large: {
      const records::Limits widest{records::most_capacity, records::most_width};
      return whole_file(name, faults::too_large(largest, largest < largest_saved_file(widest)));
    }
  }
  return whole_file(name, faults::cannot_read());
}

ReadOutcome read_saved_files(const records::Limits& limits) {
  SavedFiles files;
  for (auto [name, bytes] :
       {std::pair{student_file_name, &files.students}, std::pair{course_file_name, &files.courses},
        std::pair{select_file_name, &files.selections}}) {
    FileRead read = read_saved_file(name, limits);
    if (auto* refused = std::get_if<Refused>(&read)) return std::move(*refused);
    *bytes = std::get<FileBytes>(std::move(read));
  }
  return files;
}

LoadOutcome load_saved_files(const records::Limits& limits) {
  ReadOutcome read = read_saved_files(limits);
  if (auto* refused = std::get_if<Refused>(&read)) return std::move(*refused);
  return load_tables(std::get<SavedFiles>(read), limits);
}

}  // namespace resume
