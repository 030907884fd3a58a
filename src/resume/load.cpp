#include "resume/load.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "platform/gbk_text.h"
#include "platform/large_pages.h"
#include "records/columns.h"
#include "records/file_format.h"
#include "records/tables.h"
#include "resume/fault_texts.h"
#include "resume/file_lines.h"
#include "resume/line_checks.h"
#include "resume/record_batches.h"
#include "resume/selection_lines.h"

namespace resume {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Checks a cell as a text column of that title and width takes it and
// stores it in `field`.
Fault take_cell(std::string_view cell, std::string_view title, std::size_t width, Encoding encoding,
                records::Text& field) {
  std::string converted;
  std::optional<std::string_view> gbk = in_gbk(cell, encoding, converted);
  if (!gbk) return faults::not_in_gbk(title);
  if (Fault fault = cell_fault(*gbk, title, width)) return fault;
  field = *gbk;
  return std::nullopt;
}

// Checks the text cells against their columns, left to right, and stores
// each sound one in its field of r.
template <class Record>
Fault store_cells(const Cells& cells, std::span<const records::Column<Record>> columns,
                  const records::Limits& limits, Encoding encoding, Record& r) {
  for (std::size_t f = 0; f < columns.size(); ++f) {
    const records::Column<Record>& column = columns[f];
    if (Fault fault = take_cell(cells[f], column.title, records::width_of(column, limits), encoding,
                                r.*(column.member)))
      return fault;
  }
  return std::nullopt;
}

// The count is written as %d of a non-negative int32: digits without a
// leading zero. Its value is not used.
Fault count_fault(std::string_view cell) {
  bool digits = !cell.empty() && cell.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digits || (cell.size() > 1 && cell.front() == '0'))
    return faults::bad_count(records::people_title);
  std::int32_t value = 0;
  if (std::from_chars(cell.data(), cell.data() + cell.size(), value).ec != std::errc{})
    return faults::count_too_large(records::people_title, std::numeric_limits<std::int32_t>::max());
  return std::nullopt;
}

const std::span<const records::Column<records::student_info>> student_columns{
    records::student_columns};
const std::span<const records::Column<records::course_info>> course_columns{
    records::course_columns};

// A student line: the text cells.
Fault student_fault(std::string_view text, Encoding encoding, const records::Limits& limits,
                    records::student_info& s) {
  const Cells cells = cells_of(text);
  if (cells.count != student_columns.size())
    return faults::cell_count(student_columns.size(), cells.count);
  return store_cells(cells, student_columns, limits, encoding, s);
}

// A course line: the text cells, an empty cell, the count.
Fault course_fault(std::string_view text, Encoding encoding, const records::Limits& limits,
                   records::course_info& c) {
  const std::size_t empty_cell = course_columns.size();
  const std::size_t count_cell = course_columns.size() + 1;
  const Cells cells = cells_of(text);
  if (cells.count != count_cell + 1) return faults::cell_count(count_cell + 1, cells.count);
  if (Fault f = store_cells(cells, course_columns, limits, encoding, c)) return f;
  if (!cells[empty_cell].empty()) return faults::cell_not_empty(empty_cell + 1);
  return count_fault(cells[count_cell]);
}

// The lines of student.txt or course.txt: a lone CR is a fault before the
// table's room; then the cells, and the key, which no record before holds.
template <class Record, auto Table, auto RecordFault, const auto& Columns>
struct KeyedLines {
  using Checked = Record;
  records::Tables& t;

  void check(LineBatch<Record>& b) const {
    const records::Limits& limits = t.limits;
    check_each(b, [&](std::string_view text, Encoding encoding, Record& r, bool& before_room) {
      before_room = true;
      if (Fault fault = line_fault(text)) return fault;
      before_room = false;
      return RecordFault(text, encoding, limits, r);
    });
  }
  std::optional<Refusal> add(std::span<Record> checked) {
    for (std::size_t k = 0; k < checked.size(); ++k)
      if (!(t.*Table).push_back_if_new(std::move(checked[k])))
        return Refusal{k, faults::duplicate_key(Columns[records::key_column].title)};
    return std::nullopt;
  }
  std::size_t held() const { return static_cast<std::size_t>((t.*Table).size()); }
  int capacity() const { return t.limits.capacity; }
};

using StudentLines = KeyedLines<records::student_info, &records::Tables::stu, student_fault,
                                records::student_columns>;
using CourseLines =
    KeyedLines<records::course_info, &records::Tables::cou, course_fault, records::course_columns>;

// The encoding the header line is written in, or nothing when it is the
// header in neither GBK nor UTF-8 (with or without a byte-order mark).
std::optional<Encoding> header_encoding(std::string_view text, std::string_view header) {
  if (text == header) return Encoding::gbk;
  if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
  if (gbk_text::from_utf8(text) == header) return Encoding::utf8;
  return std::nullopt;
}

// Why a first line is not the header. One that is the header but for the
// CRs in it (line ends made CR LF twice, CR CR LF) is told by its CR, as
// any other line with a lone CR is.
std::string header_fault(std::string_view text, std::string_view header) {
  if (text.find('\r') == std::string_view::npos) return faults::wrong_header();
  std::string without_crs(text);
  std::erase(without_crs, '\r');
  return header_encoding(without_crs, header) ? faults::lone_cr() : faults::wrong_header();
}

// How a file was taken: its form, or the fault of a line, or the fault of
// the file as a whole (a read that failed halfway), at line 0.
using Parsed = std::variant<Form, LineFault>;

// Goes through the lines of a file in one pass as its blocks come, the
// empty ones at its end left out: the first must be the header, in GBK or
// in UTF-8, and each other one is a record line that `records` takes, in
// the header's encoding, and checks and adds to the tables. An empty line
// is a fault only once a line with text follows it.
template <class Records>
Parsed parse(const FileSource& file, std::string_view header, Records&& records) {
  if (!file.present) return Form::own;
  Encoding encoding = Encoding::gbk;
  bool any_byte = false;
  bool own_ends = true;
  int first_empty = 0;  // the first of the empty lines since the last line with text
  std::optional<LineFault> found;
  auto take_line = [&](const Line& line) {
    own_ends = own_ends && line.own_end;
    if (line.text.empty()) {
      if (first_empty == 0) first_empty = line.number;
      return true;
    }
    if (first_empty != 0) {
      found = records.finish();
      if (!found) found = LineFault{first_empty, faults::empty_line()};
      return false;
    }
    if (line.number > 1) {
      found = records.take(line, encoding);
      return !found;
    }
    // A first line in another encoding (UTF-16, say) may hold any byte, a
    // lone CR too: it is named as a header that is not the header.
    std::optional<Encoding> written = header_encoding(line.text, header);
    if (!written) found = LineFault{line.number, header_fault(line.text, header)};
    encoding = written.value_or(Encoding::gbk);
    return !found;
  };
  LineSplitter lines;
  Fault unread = file.each_block([&](std::string_view block) {
    any_byte = any_byte || !block.empty();
    return lines.feed(block, take_line);
  });
  if (!found && unread) found = records.finish();
  if (found) return std::move(*found);
  if (unread) return LineFault{0, std::move(*unread)};
  if (lines.finish(take_line) && !found) found = records.finish();
  if (found) return std::move(*found);
  const bool own = encoding == Encoding::gbk && first_empty == 0 && any_byte && own_ends;
  return own ? Form::own : Form::forgiven;
}

Refused refused(std::string_view file, LineFault fault) {
  return {file, fault.line, std::move(fault.message)};
}

// How many records a file of that many bytes holds at most, each line
// being at least `shortest` bytes, within the capacity: room made for them
// beforehand keeps a large table from being moved as it grows. Memory that
// is reserved and never filled costs nothing.
std::size_t most_records(const FileSource& file, std::uint64_t shortest, int capacity) {
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(file.bytes / shortest, static_cast<std::uint64_t>(capacity)));
}

// Threads pay for themselves on select.txt once its lines are many, from
// about 60,000: one thread reads, a few more keep up with it. The lines of
// student.txt are longer and fewer, and their records many times larger:
// made on other threads, they would cost more memory than time saved.
LoadWork work_for(const SavedSources& files) {
  constexpr std::uint64_t large_file = std::uint64_t{1} << 20;
  constexpr int most_threads = 3;
  if (files.selections.bytes < large_file) return {};
  const int processors = static_cast<int>(std::thread::hardware_concurrency());
  return {.selection_threads = std::clamp(processors - 1, 0, most_threads)};
}

}  // namespace

LoadOutcome load_tables(const SavedSources& files, const records::Limits& limits) {
  return load_tables(files, limits, work_for(files));
}

LoadOutcome load_tables(const SavedSources& files, const records::Limits& limits,
                        const LoadWork& work) {
  records::Tables t;
  t.limits = limits;
  // The shortest lines: seven cells of a byte and their tabs; six, two
  // tabs and a digit; two cells and a tab, each with an LF.
  t.stu.reserve(most_records(files.students, 14, limits.capacity));
  t.cou.reserve(most_records(files.courses, 15, limits.capacity));
  t.sel.reserve(most_records(files.selections, 4, limits.capacity));
  // The student records and the selections are most of a large load's
  // memory: filled in large pages, they cost a fraction of the faults.
  memory::prefer_large_pages(t.stu.room(), t.stu.room_bytes());
  memory::prefer_large_pages(t.sel.data(), t.sel.capacity() * sizeof(records::select));
  Parsed students = parse(files.students, records::student_header(),
                          InBatches<StudentLines>({t}, work.student_threads, work.batch_lines));
  if (auto* fault = std::get_if<LineFault>(&students))
    return refused(records::student_file_name, std::move(*fault));
  Parsed courses = parse(files.courses, records::course_header(),
                         InBatches<CourseLines>({t}, work.course_threads, work.batch_lines));
  if (auto* fault = std::get_if<LineFault>(&courses))
    return refused(records::course_file_name, std::move(*fault));
  // The counts in course.txt lag behind the choices: they are counted again.
  Parsed selections =
      parse(files.selections, records::select_header(),
            InBatches<SelectionLines>({t}, work.selection_threads, work.batch_lines));
  if (auto* fault = std::get_if<LineFault>(&selections))
    return refused(records::select_file_name, std::move(*fault));
  Loaded loaded{t.stu.size(),
                t.cou.size(),
                static_cast<int>(t.sel.size()),
                {std::get<Form>(students), std::get<Form>(courses), std::get<Form>(selections)}};
  loaded.tables = std::move(t);
  return loaded;
}

FileSource whole(const FileBytes& bytes) {
  if (!bytes) return {false, nullptr};
  std::string_view content = *bytes;
  return {true,
          [content](const BlockTaker& take) -> std::optional<std::string> {
            take(content);
            return std::nullopt;
          },
          content.size()};
}

LoadOutcome load_tables(const SavedFiles& files, const records::Limits& limits) {
  return load_tables(
      SavedSources{whole(files.students), whole(files.courses), whole(files.selections)}, limits);
}

std::string loaded_summary(const Loaded& loaded) {
  return "已载入学生 " + std::to_string(loaded.students) + " 条、课程 " +
      std::to_string(loaded.courses) + " 条、选课记录 " + std::to_string(loaded.selections) +
      " 条。";
}

std::string refusal_text(const Refused& refused) {
  std::string where(refused.file);
  if (refused.line > 0) where += " 第" + std::to_string(refused.line) + "行";
  return where + "：" + refused.message;
}

}  // namespace resume
