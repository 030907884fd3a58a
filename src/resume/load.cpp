#include "resume/load.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "platform/gbk_text.h"
#include "records/tables.h"
#include "records/text_field.h"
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

// The records of one file, checked, in file order. Fields never filled
// stay zero, so the slots past the records are as a fresh run has them.
template <class Row, int Capacity>
struct Rows {
  static constexpr int capacity = Capacity;
  std::array<Row, Capacity> row{};
  int count = 0;
};
using Students = Rows<records::student_info, records::SIZE_STU>;
using Courses = Rows<records::course_info, records::SIZE_COU>;
using Selections = Rows<records::select, records::SIZE_SEL>;

constexpr int not_found = -1;

// How a file's values are written: as the program writes them, or as an
// editor that saved the file in UTF-8 left them.
enum class Encoding { gbk, utf8 };

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// A CR that does not end a line, or an empty line, makes no line that the
// program writes, whichever file it is in.
Fault line_fault(std::string_view text) {
  if (text.find('\r') != std::string_view::npos) return faults::lone_cr();
  if (text.empty()) return faults::empty_line();
  return std::nullopt;
}

std::vector<std::string_view> cells_of(std::string_view text) {
  std::vector<std::string_view> cells;
  for (;;) {
    std::size_t tab = text.find(cell_separator);
    cells.push_back(text.substr(0, tab));
    if (tab == std::string_view::npos) return cells;
    text.remove_prefix(tab + 1);
  }
}

Fault cell_fault(std::string_view cell, const Field& field) {
  if (cell.empty()) return faults::empty_cell(field.title);
  if (Fault fault = faults::word_fault(field.title, cell)) return fault;
  if (!records::fits(field.storage, cell)) return faults::too_long(field.title, field.max_bytes());
  return std::nullopt;
}

// Checks one cell against its field and stores it. A cell of a UTF-8
// file is turned into GBK first.
Fault store_cell(std::string_view cell, const Field& field, Encoding encoding) {
  if (encoding == Encoding::gbk) {
    if (Fault fault = cell_fault(cell, field)) return fault;
    records::store(field.storage, cell);
    return std::nullopt;
  }
  std::optional<std::string> gbk = gbk_text::from_utf8(cell);
  if (!gbk) return faults::not_in_gbk(field.title);
  return store_cell(*gbk, field, Encoding::gbk);
}

// Checks the cells against their fields, left to right, and stores each
// sound one in its field.
template <std::size_t N>
Fault store_cells(std::span<const std::string_view> cells, const std::array<Field, N>& fields,
                  Encoding encoding) {
  for (std::size_t f = 0; f < N; ++f)
    if (Fault fault = store_cell(cells[f], fields[f], encoding)) return fault;
  return std::nullopt;
}

// The count is written as %d of a non-negative int32: digits without a
// leading zero. Its value is not used.
Fault count_fault(std::string_view cell) {
  bool digits = !cell.empty() && cell.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digits || (cell.size() > 1 && cell.front() == '0')) return faults::bad_count(people_title);
  std::int32_t value = 0;
  if (std::from_chars(cell.data(), cell.data() + cell.size(), value).ec != std::errc{})
    return faults::count_too_large(people_title, std::numeric_limits<std::int32_t>::max());
  return std::nullopt;
}

// The first of the records whose key field holds exactly `key`, or
// not_found.
template <class Table, class Key>
int position_of(const Table& table, Key key_field, std::string_view key) {
  for (int p = 0; p < table.count; ++p)
    if (records::text_of(table.row[p].*key_field) == key) return p;
  return not_found;
}

Fault add_student(std::string_view text, Encoding encoding, Students& table) {
  records::student_info s{};
  const auto fields = student_fields(s);
  const auto cells = cells_of(text);
  if (cells.size() != fields.size()) return faults::cell_count(fields.size(), cells.size());
  if (Fault f = store_cells(cells, fields, encoding)) return f;
  if (position_of(table, &records::student_info::stu_ID, records::text_of(s.stu_ID)) != not_found)
    return faults::duplicate_key(fields[0].title);
  table.row[table.count++] = s;
  return std::nullopt;
}

// A course line: the text cells, an empty cell, the count.
Fault add_course(std::string_view text, Encoding encoding, Courses& table) {
  records::course_info c{};
  const auto fields = course_fields(c);
  const std::size_t empty_cell = fields.size();
  const std::size_t count_cell = fields.size() + 1;
  const auto cells = cells_of(text);
  if (cells.size() != count_cell + 1) return faults::cell_count(count_cell + 1, cells.size());
  if (Fault f = store_cells(cells, fields, encoding)) return f;
  if (!cells[empty_cell].empty()) return faults::cell_not_empty(empty_cell + 1);
  if (Fault f = count_fault(cells[count_cell])) return f;
  if (position_of(table, &records::course_info::course_ID, records::text_of(c.course_ID)) !=
      not_found)
    return faults::duplicate_key(fields[0].title);
  table.row[table.count++] = c;
  return std::nullopt;
}

// A selection line names the student and the course by their keys, which
// are checked as the key fields would take them.
Fault add_selection(std::string_view text, Encoding encoding, const Students& students,
                    const Courses& courses, Selections& table) {
  records::student_info s{};
  records::course_info c{};
  const std::array<Field, 2> fields{selected_student(s), selected_course(c)};
  const auto cells = cells_of(text);
  if (cells.size() != fields.size()) return faults::cell_count(fields.size(), cells.size());
  if (Fault f = store_cells(cells, fields, encoding)) return f;
  const std::string_view student_key = records::text_of(s.stu_ID);
  const int student = position_of(students, &records::student_info::stu_ID, student_key);
  if (student == not_found) return faults::unknown_student(fields[0].title, student_key);
  const std::string_view course_key = records::text_of(c.course_ID);
  const int course = position_of(courses, &records::course_info::course_ID, course_key);
  if (course == not_found) return faults::unknown_course(fields[1].title, course_key);
  table.row[table.count++] = {student, course};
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

// Whether every line, the last included, ends with CR LF.
bool own_line_ends(std::string_view content) {
  if (!content.ends_with(line_end)) return false;
  for (std::size_t lf = content.find('\n'); lf != std::string_view::npos;
       lf = content.find('\n', lf + 1))
    if (lf == 0 || content[lf - 1] != '\r') return false;
  return true;
}

// The records of a file and how its bytes stood.
template <class Table>
struct ParsedFile {
  Table table;
  Form form;
};

// Goes through the lines of a file, the empty ones at its end left out:
// the first must be the header, in GBK or in UTF-8, and each other one is a
// record line that `add` checks, in the header's encoding, and adds to the
// table.
template <class Table, class AddRecord>
std::variant<ParsedFile<Table>, LineFault> parse(const FileBytes& file, std::string_view header,
                                                 AddRecord add) {
  ParsedFile<Table> parsed{{}, Form::own};
  if (!file) return parsed;
  const std::string_view content = *file;
  std::vector<Line> lines = lines_of(content);
  const std::size_t all_lines = lines.size();
  while (!lines.empty() && lines.back().text.empty()) lines.pop_back();
  Encoding encoding = Encoding::gbk;
  for (const Line& line : lines) {
    // A first line in another encoding (UTF-16, say) may hold any byte, a
    // lone CR too: it is named as a header that is not the header.
    Fault fault = line.number == 1 && !line.text.empty() ? std::nullopt : line_fault(line.text);
    if (!fault && line.number == 1) {
      std::optional<Encoding> written = header_encoding(line.text, header);
      if (written)
        encoding = *written;
      else
        fault = faults::wrong_header();
    }
    if (!fault && line.number > 1) {
      if (parsed.table.count == Table::capacity)
        fault = faults::too_many_records(Table::capacity);
      else
        fault = add(line.text, encoding, parsed.table);
    }
    if (fault) return LineFault{line.number, std::move(*fault)};
  }
  const bool own = encoding == Encoding::gbk && lines.size() == all_lines && own_line_ends(content);
  parsed.form = own ? Form::own : Form::forgiven;
  return parsed;
}

Refused refused(std::string_view file, LineFault fault) {
  return {file, fault.line, std::move(fault.message)};
}

// The checked records become the tables; the courses' counts are those of
// the selections.
void install(const Students& students, Courses courses, const Selections& selections) {
  for (int p = 0; p < courses.count; ++p) courses.row[p].people = 0;
  for (int a = 0; a < selections.count; ++a) courses.row[selections.row[a].c].people += 1;
  records::stu = students.row;
  records::i = students.count - 1;
  records::cou = courses.row;
  records::j = courses.count - 1;
  records::sel = selections.row;
  records::x = selections.count - 1;
}

}  // namespace

LoadOutcome load_tables(const SavedFiles& files) {
  auto students = parse<Students>(files.students, student_header(), add_student);
  if (auto* fault = std::get_if<LineFault>(&students))
    return refused(student_file_name, std::move(*fault));
  auto courses = parse<Courses>(files.courses, course_header(), add_course);
  if (auto* fault = std::get_if<LineFault>(&courses))
    return refused(course_file_name, std::move(*fault));
  const auto& s = std::get<ParsedFile<Students>>(students);
  const auto& c = std::get<ParsedFile<Courses>>(courses);
  auto selections =
      parse<Selections>(files.selections, select_header(),
                        [&](std::string_view text, Encoding encoding, Selections& table) {
                          return add_selection(text, encoding, s.table, c.table, table);
                        });
  if (auto* fault = std::get_if<LineFault>(&selections))
    return refused(select_file_name, std::move(*fault));
  const auto& chosen = std::get<ParsedFile<Selections>>(selections);
  install(s.table, c.table, chosen.table);
  return Loaded{s.table.count, c.table.count, chosen.table.count, {s.form, c.form, chosen.form}};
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
