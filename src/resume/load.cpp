#include "resume/load.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "platform/gbk_text.h"
#include "records/columns.h"
#include "records/tables.h"
#include "resume/fault_texts.h"
#include "resume/file_format.h"
#include "resume/file_lines.h"

namespace resume {

namespace {

// A line that breaks a rule: its number and what is wrong.
struct LineFault {
  int line;
  std::string message;
};

// What is wrong with a line, or nothing when it is sound.
using Fault = std::optional<std::string>;

// The cells of a line, split at its tabs; no line the program writes has
// more than eight, so a line with more is only counted.
struct Cells {
  static constexpr std::size_t most = 8;
  std::array<std::string_view, most> cell;
  std::size_t count = 0;

  std::string_view operator[](std::size_t k) const { return cell[k]; }
};

Cells cells_of(std::string_view text) {
  Cells cells;
  for (;;) {
    std::size_t tab = text.find(cell_separator);
    if (cells.count < Cells::most) cells.cell[cells.count] = text.substr(0, tab);
    cells.count += 1;
    if (tab == std::string_view::npos) return cells;
    text.remove_prefix(tab + 1);
  }
}

// How a file's values are written: as the program writes them, or as an
// editor that saved the file in UTF-8 left them.
enum class Encoding { gbk, utf8 };

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// A CR that does not end a line makes no line that the program writes,
// whichever file it is in.
Fault line_fault(std::string_view text) {
  if (text.find('\r') != std::string_view::npos) return faults::lone_cr();
  return std::nullopt;
}

// Checks a cell as a text column of that title and width takes it and
// stores it in `field`. A cell of a UTF-8 file is turned into GBK first.
Fault take_cell(std::string_view cell, std::string_view title, std::size_t width, Encoding encoding,
                std::string& field) {
  if (encoding == Encoding::utf8) {
    std::optional<std::string> gbk = gbk_text::from_utf8(cell);
    if (!gbk) return faults::not_in_gbk(title);
    return take_cell(*gbk, title, width, Encoding::gbk, field);
  }
  if (cell.empty()) return faults::empty_cell(title);
  if (Fault fault = faults::word_fault(title, cell)) return fault;
  if (cell.size() > width) return faults::too_long_to_load(title, width, cell.size());
  field.assign(cell);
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

Fault add_student(std::string_view text, Encoding encoding, records::Tables& t) {
  const Cells cells = cells_of(text);
  if (cells.count != student_columns.size())
    return faults::cell_count(student_columns.size(), cells.count);
  records::student_info s;
  if (Fault f = store_cells(cells, student_columns, t.limits, encoding, s)) return f;
  if (!t.stu.push_back_if_new(std::move(s)))
    return faults::duplicate_key(student_columns[records::key_column].title);
  return std::nullopt;
}

// A course line: the text cells, an empty cell, the count.
Fault add_course(std::string_view text, Encoding encoding, records::Tables& t) {
  const std::size_t empty_cell = course_columns.size();
  const std::size_t count_cell = course_columns.size() + 1;
  const Cells cells = cells_of(text);
  if (cells.count != count_cell + 1) return faults::cell_count(count_cell + 1, cells.count);
  records::course_info c;
  if (Fault f = store_cells(cells, course_columns, t.limits, encoding, c)) return f;
  if (!cells[empty_cell].empty()) return faults::cell_not_empty(empty_cell + 1);
  if (Fault f = count_fault(cells[count_cell])) return f;
  if (!t.cou.push_back_if_new(std::move(c)))
    return faults::duplicate_key(course_columns[records::key_column].title);
  return std::nullopt;
}

// A selection line names the student and the course by their keys, which
// are checked as the key columns would take them. It counts in its
// course's people.
Fault add_selection(std::string_view text, Encoding encoding, records::Tables& t) {
  const Cells cells = cells_of(text);
  if (cells.count != 2) return faults::cell_count(2, cells.count);
  const std::string_view student_title = records::selected_student_title;
  const std::string_view course_title = records::selected_course_title;
  std::string student_key, course_key;  // a key's few bytes stay inside the string
  if (Fault f = take_cell(cells[0], student_title,
                          records::width_of(student_columns[records::key_column], t.limits),
                          encoding, student_key))
    return f;
  if (Fault f = take_cell(cells[1], course_title,
                          records::width_of(course_columns[records::key_column], t.limits),
                          encoding, course_key))
    return f;
  const int student = t.stu.find(student_key);
  if (student < 0) return faults::unknown_student(student_title, student_key);
  const int course = t.cou.find(course_key);
  if (course < 0) return faults::unknown_course(course_title, course_key);
  t.sel.push_back({student, course});
  t.cou.unkeyed(course).people += 1;
  return std::nullopt;
}

// The encoding the header line is written in, or nothing when it is the
// header in neither GBK nor UTF-8 (with or without a byte-order mark).
std::optional<Encoding> header_encoding(std::string_view text, std::string_view header) {
  if (text == header) return Encoding::gbk;
  if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
  if (gbk_text::from_utf8(text) == header) return Encoding::utf8;
  return std::nullopt;
}

using Parsed = std::variant<Form, LineFault>;

// Goes through the lines of a file in one pass, the empty ones at its end
// left out: the first must be the header, in GBK or in UTF-8, and each
// other one is a record line that `add` checks, in the header's encoding,
// and adds to the tables while `held` of them is below the capacity. An
// empty line is a fault only once a line with text follows it.
template <class AddRecord, class Held>
Parsed parse(const FileBytes& file, std::string_view header, records::Tables& t, AddRecord add,
             Held held) {
  if (!file) return Form::own;
  Encoding encoding = Encoding::gbk;
  bool own_ends = !file->empty();
  int first_empty = 0;  // the first of the empty lines since the last line with text
  std::optional<LineFault> found;
  for_each_line(*file, [&](const Line& line) {
    own_ends = own_ends && line.own_end;
    if (line.text.empty()) {
      if (first_empty == 0) first_empty = line.number;
      return true;
    }
    if (first_empty != 0) {
      found = LineFault{first_empty, faults::empty_line()};
      return false;
    }
    Fault fault;
    if (line.number == 1) {
      // A first line in another encoding (UTF-16, say) may hold any byte, a
      // lone CR too: it is named as a header that is not the header.
      std::optional<Encoding> written = header_encoding(line.text, header);
      if (written)
        encoding = *written;
      else
        fault = faults::wrong_header();
    } else {
      fault = line_fault(line.text);
      if (!fault && held() >= t.limits.capacity)
        fault = faults::too_many_records(t.limits.capacity);
      if (!fault) fault = add(line.text, encoding, t);
    }
    if (fault) found = LineFault{line.number, std::move(*fault)};
    return !found;
  });
  if (found) return std::move(*found);
  const bool own = encoding == Encoding::gbk && first_empty == 0 && own_ends;
  return own ? Form::own : Form::forgiven;
}

Refused refused(std::string_view file, LineFault fault) {
  return {file, fault.line, std::move(fault.message)};
}

}  // namespace

LoadOutcome load_tables(const SavedFiles& files, const records::Limits& limits) {
  records::Tables t;
  t.limits = limits;
  Parsed students =
      parse(files.students, student_header(), t, add_student, [&] { return t.stu.size(); });
  if (auto* fault = std::get_if<LineFault>(&students))
    return refused(student_file_name, std::move(*fault));
  Parsed courses =
      parse(files.courses, course_header(), t, add_course, [&] { return t.cou.size(); });
  if (auto* fault = std::get_if<LineFault>(&courses))
    return refused(course_file_name, std::move(*fault));
  // The counts in course.txt lag behind the choices: they are counted again.
  Parsed selections = parse(files.selections, select_header(), t, add_selection,
                            [&] { return static_cast<int>(t.sel.size()); });
  if (auto* fault = std::get_if<LineFault>(&selections))
    return refused(select_file_name, std::move(*fault));
  const Loaded loaded{
      t.stu.size(),
      t.cou.size(),
      static_cast<int>(t.sel.size()),
      {std::get<Form>(students), std::get<Form>(courses), std::get<Form>(selections)}};
  records::install(std::move(t));
  return loaded;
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
