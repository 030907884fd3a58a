#include "resume/load.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "records/tables.h"
#include "records/text_field.h"
#include "resume/fault_texts.h"
#include "resume/file_format.h"
#include "resume/file_lines.h"
#include "resume/gbk_word.h"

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

template <class Table>
using Parsed = std::variant<Table, LineFault>;

constexpr int not_found = -1;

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
  switch (check_gbk_word(cell)) {
    case GbkWord::word: break;
    case GbkWord::control_byte: return faults::control_byte(field.title);
    case GbkWord::space: return faults::space(field.title);
    case GbkWord::not_gbk: return faults::not_gbk(field.title);
  }
  if (!records::fits(field.storage, cell)) return faults::too_long(field.title, field.max_bytes());
  return std::nullopt;
}

// Checks the cells against their fields, left to right, and stores each
// sound one in its field.
template <std::size_t N>
Fault store_cells(std::span<const std::string_view> cells, const std::array<Field, N>& fields) {
  for (std::size_t f = 0; f < N; ++f) {
    if (Fault fault = cell_fault(cells[f], fields[f])) return fault;
    records::store(fields[f].storage, cells[f]);
  }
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

Fault add_student(std::string_view text, Students& table) {
  records::student_info s{};
  const auto fields = student_fields(s);
  const auto cells = cells_of(text);
  if (cells.size() != fields.size()) return faults::cell_count(fields.size(), cells.size());
  if (Fault f = store_cells(cells, fields)) return f;
  if (position_of(table, &records::student_info::stu_ID, cells[0]) != not_found)
    return faults::duplicate_key(fields[0].title);
  table.row[table.count++] = s;
  return std::nullopt;
}

// A course line: the text cells, an empty cell, the count.
Fault add_course(std::string_view text, Courses& table) {
  records::course_info c{};
  const auto fields = course_fields(c);
  const std::size_t empty_cell = fields.size();
  const std::size_t count_cell = fields.size() + 1;
  const auto cells = cells_of(text);
  if (cells.size() != count_cell + 1) return faults::cell_count(count_cell + 1, cells.size());
  if (Fault f = store_cells(cells, fields)) return f;
  if (!cells[empty_cell].empty()) return faults::cell_not_empty(empty_cell + 1);
  if (Fault f = count_fault(cells[count_cell])) return f;
  if (position_of(table, &records::course_info::course_ID, cells[0]) != not_found)
    return faults::duplicate_key(fields[0].title);
  table.row[table.count++] = c;
  return std::nullopt;
}

// A selection line names the student and the course by their keys, which
// are checked as the key fields would take them.
Fault add_selection(std::string_view text, const Students& students, const Courses& courses,
                    Selections& table) {
  records::student_info s{};
  records::course_info c{};
  const std::array<Field, 2> fields{selected_student(s), selected_course(c)};
  const auto cells = cells_of(text);
  if (cells.size() != fields.size()) return faults::cell_count(fields.size(), cells.size());
  if (Fault f = store_cells(cells, fields)) return f;
  const int student = position_of(students, &records::student_info::stu_ID, cells[0]);
  if (student == not_found) return faults::unknown_student(fields[0].title, cells[0]);
  const int course = position_of(courses, &records::course_info::course_ID, cells[1]);
  if (course == not_found) return faults::unknown_course(fields[1].title, cells[1]);
  table.row[table.count++] = {student, course};
  return std::nullopt;
}

// Goes through the lines of a file: the first must be the header, each
// other one is a record line that `add` checks and adds to the table.
template <class Table, class AddRecord>
Parsed<Table> parse(std::string_view content, std::string_view header, AddRecord add) {
  Table table;
  for (const Line& line : lines_of(content)) {
    Fault fault = line_fault(line.text);
    if (!fault && line.number == 1 && line.text != header) fault = faults::wrong_header();
    if (!fault && line.number > 1) {
      if (table.count == Table::capacity)
        fault = faults::too_many_records(Table::capacity);
      else
        fault = add(line.text, table);
    }
    if (fault) return LineFault{line.number, std::move(*fault)};
  }
  return table;
}

std::string_view content_of(const FileBytes& file) { return file ? std::string_view(*file) : ""; }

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
  Parsed<Students> students =
      parse<Students>(content_of(files.students), student_header(), add_student);
  if (auto* fault = std::get_if<LineFault>(&students))
    return refused(student_file_name, std::move(*fault));
  Parsed<Courses> courses = parse<Courses>(content_of(files.courses), course_header(), add_course);
  if (auto* fault = std::get_if<LineFault>(&courses))
    return refused(course_file_name, std::move(*fault));
  const Students& s = std::get<Students>(students);
  const Courses& c = std::get<Courses>(courses);
  Parsed<Selections> selections = parse<Selections>(
      content_of(files.selections), select_header(),
      [&](std::string_view text, Selections& table) { return add_selection(text, s, c, table); });
  if (auto* fault = std::get_if<LineFault>(&selections))
    return refused(select_file_name, std::move(*fault));
  const Selections& chosen = std::get<Selections>(selections);
  install(s, c, chosen);
  return Loaded{s.count, c.count, chosen.count};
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
