#include "resume/read_files.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "platform/file_system.h"
#include "records/columns.h"
#include "records/file_format.h"
#include "resume/fault_texts.h"

namespace resume {

namespace {

Refused whole_file(std::string_view name, std::string message) {
  return {name, 0, std::move(message)};
}

// The bytes of the widest cells of a line: each column at its width, a
// tab between each two.
template <class Record>
std::size_t widest_cells(std::span<const records::Column<Record>> columns,
                         const records::Limits& limits) {
  std::size_t bytes = columns.size() - 1;
  for (const records::Column<Record>& c : columns) bytes += records::width_of(c, limits);
  return bytes;
}

// The most digits of a course's count, which is written as an int32.
constexpr std::size_t count_digits = std::numeric_limits<std::int32_t>::digits10 + 1;

// The bytes of the widest line of each file, its line end included.
std::size_t widest_line(const records::Limits& limits) {
  const std::size_t student =
      widest_cells<records::student_info>(records::student_columns, limits) +
      records::line_end.size();
  // The text cells, the tabs before and after the empty cell, the count.
  const std::size_t course = widest_cells<records::course_info>(records::course_columns, limits) +
      2 + count_digits + records::line_end.size();
  const std::size_t selection =
      records::width_of(records::student_columns[records::key_column], limits) + 1 +
      records::width_of(records::course_columns[records::key_column], limits) +
      records::line_end.size();
  return std::max({student, course, selection});
}

constexpr std::size_t least_limit = 64 * 1024;

}  // namespace

std::size_t largest_saved_file(const records::Limits& limits) {
  const std::size_t header = records::course_header().size() + records::line_end.size();
  return std::max(least_limit,
                  header + static_cast<std::size_t>(limits.capacity) * widest_line(limits));
}

namespace {

// Why a file that was there cannot be read, said for its name.
std::string unreadable(files::Read outcome, const records::Limits& limits) {
  switch (outcome) {
    case files::Read::not_regular: return faults::not_regular_file();
    case files::Read::too_large: {
      const std::size_t largest = largest_saved_file(limits);
      const records::Limits widest{records::most_capacity, records::most_width};
      return faults::too_large(largest, largest < largest_saved_file(widest));
    }
    case files::Read::read:
    case files::Read::missing:
    case files::Read::cannot_read: break;
  }
  return faults::cannot_read();
}

// One of the three files opened for reading, or why it cannot be had.
struct OpenedFile {
  std::string_view name;
  files::Read outcome;
  files::FileReader reader;
};

OpenedFile open_saved_file(std::string_view name, const records::Limits& limits) {
  OpenedFile file{name, files::Read::read, {}};
  file.outcome = file.reader.open(std::string(name).c_str(), largest_saved_file(limits));
  return file;
}

}  // namespace

// A FIFO or anything else that is no regular file is refused without
// waiting for it: the start of the run must never be held up.
FileRead read_saved_file(std::string_view name, const records::Limits& limits) {
  files::WholeFile file = files::read_whole(std::string(name).c_str(), largest_saved_file(limits));
  switch (file.outcome) {
    case files::Read::read: return FileBytes{std::move(file.bytes)};
    case files::Read::missing: return FileBytes{};
    default: return whole_file(name, unreadable(file.outcome, limits));
  }
}

ReadOutcome read_saved_files(const records::Limits& limits) {
  SavedFiles files;
  for (auto [name, bytes] : {std::pair{records::student_file_name, &files.students},
                             std::pair{records::course_file_name, &files.courses},
                             std::pair{records::select_file_name, &files.selections}}) {
    FileRead read = read_saved_file(name, limits);
    if (auto* refused = std::get_if<Refused>(&read)) return std::move(*refused);
    *bytes = std::get<FileBytes>(std::move(read));
  }
  return files;
}

// The three files are opened first, so that one that cannot be had is
// named before any is read; then each is read in blocks as it is loaded.
LoadOutcome load_saved_files(const records::Limits& limits) {
  OpenedFile opened[] = {open_saved_file(records::student_file_name, limits),
                         open_saved_file(records::course_file_name, limits),
                         open_saved_file(records::select_file_name, limits)};
  for (const OpenedFile& f : opened)
    if (f.outcome != files::Read::read && f.outcome != files::Read::missing)
      return whole_file(f.name, unreadable(f.outcome, limits));
  auto source = [&](OpenedFile& f) -> FileSource {
    if (f.outcome == files::Read::missing) return {false, nullptr};
    return {true,
            [&f, &limits](const BlockTaker& take) -> std::optional<std::string> {
              static constexpr std::size_t block_bytes = 256 * 1024;
              std::string block(block_bytes, '\0');
              for (;;) {
                files::FileReader::Block b = f.reader.read_some(block);
                if (b.outcome != files::Read::read) return unreadable(b.outcome, limits);
                if (b.bytes == 0 || !take(std::string_view(block.data(), b.bytes)))
                  return std::nullopt;
              }
            },
            f.reader.size()};
  };
  return load_tables(SavedSources{source(opened[0]), source(opened[1]), source(opened[2])}, limits);
}

}  // namespace resume
