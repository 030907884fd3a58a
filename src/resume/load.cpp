#include "resume/load.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>

#include "platform/gbk_text.h"
#include "platform/large_pages.h"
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

// Checks a GBK cell as a text column of that title and width takes it.
Fault cell_fault(std::string_view cell, std::string_view title, std::size_t width) {
  if (cell.empty()) return faults::empty_cell(title);
  if (Fault fault = faults::word_fault(title, cell)) return fault;
  if (cell.size() > width) return faults::too_long_to_load(title, width, cell.size());
  return std::nullopt;
}

// The cell in GBK: itself in a GBK file; in a UTF-8 file turned into GBK
// in `converted`, or nothing when it is no UTF-8 or GBK cannot hold it.
std::optional<std::string_view> in_gbk(std::string_view cell, Encoding encoding,
                                       std::string& converted) {
  if (encoding == Encoding::gbk) return cell;
  std::optional<std::string> gbk = gbk_text::from_utf8(cell);
  if (!gbk) return std::nullopt;
  converted = std::move(*gbk);
  return std::string_view(converted);
}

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

// The hashes of a selection line's two keys, when they were taken ahead.
struct KeyHashes {
  bool known = false;
  records::KeyIndex::Hash student = 0, course = 0;
};

// Where the tab of a GBK selection line stands when the line is plainly
// sound as far as its own bytes go: one tab, every other byte printable
// ASCII other than a space, each key there and within its width; 0 (where
// no such line has its tab) otherwise. Such a line needs none of the
// checks of its cells, which would all pass; any other line takes them
// all. One pass without a branch per byte counts the bytes outside
// printable ASCII, of which the tab must be the only one.
std::size_t plain_tab(std::string_view text, std::size_t student_width, std::size_t course_width) {
  std::size_t outside = 0, tab = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const auto b = static_cast<unsigned char>(text[k]);
    outside += b - 0x21u > 0x7Eu - 0x21u;
    tab = b == static_cast<unsigned char>(cell_separator) ? k : tab;
  }
  if (outside != 1 || tab + 1 == text.size()) return 0;
  if (tab > student_width || text.size() - tab - 1 > course_width) return 0;
  return tab;
}

// The selection of the student and the course whose keys these are; it
// counts in its course's people.
Fault add_by_keys(std::string_view student_key, std::string_view course_key,
                  const KeyHashes& hashes, records::Tables& t) {
  const int student =
      hashes.known ? t.stu.find(student_key, hashes.student) : t.stu.find(student_key);
  if (student < 0) return faults::unknown_student(records::selected_student_title, student_key);
  const int course = hashes.known ? t.cou.find(course_key, hashes.course) : t.cou.find(course_key);
  if (course < 0) return faults::unknown_course(records::selected_course_title, course_key);
  t.sel.push_back({student, course});
  t.cou.unkeyed(course).people += 1;
  return std::nullopt;
}

// A selection line names the student and the course by their keys, which
// are checked as the key columns would take them.
Fault add_selection(std::string_view text, Encoding encoding, const KeyHashes& hashes,
                    records::Tables& t) {
  const Cells cells = cells_of(text);
  if (cells.count != 2) return faults::cell_count(2, cells.count);
  const std::string_view student_title = records::selected_student_title;
  const std::string_view course_title = records::selected_course_title;
  // The keys as the key columns take them; a GBK file's are its cells.
  std::string student_utf8, course_utf8;
  const std::optional<std::string_view> student_key = in_gbk(cells[0], encoding, student_utf8);
  if (!student_key) return faults::not_in_gbk(student_title);
  if (Fault f = cell_fault(*student_key, student_title,
                           records::width_of(student_columns[records::key_column], t.limits)))
    return f;
  const std::optional<std::string_view> course_key = in_gbk(cells[1], encoding, course_utf8);
  if (!course_key) return faults::not_in_gbk(course_title);
  if (Fault f = cell_fault(*course_key, course_title,
                           records::width_of(course_columns[records::key_column], t.limits)))
    return f;
  const int student =
      hashes.known ? t.stu.find(*student_key, hashes.student) : t.stu.find(*student_key);
  if (student < 0) return faults::unknown_student(student_title, *student_key);
  const int course =
      hashes.known ? t.cou.find(*course_key, hashes.course) : t.cou.find(*course_key);
  if (course < 0) return faults::unknown_course(course_title, *course_key);
  t.sel.push_back({student, course});
  t.cou.unkeyed(course).people += 1;
  return std::nullopt;
}

// What every record line is checked for before its cells: a lone CR, and
// room in its table.
Fault record_line_fault(std::string_view text, int held, int capacity) {
  if (Fault fault = line_fault(text)) return fault;
  if (held >= capacity) return faults::too_many_records(capacity);
  return std::nullopt;
}

// Takes the record lines of a student or course file one at a time, as
// they come.
template <class AddRecord, class Held>
struct LineByLine {
  AddRecord add;
  Held held;
  records::Tables& t;

  std::optional<LineFault> take(const Line& line, Encoding encoding) {
    Fault fault = record_line_fault(line.text, held(), t.limits.capacity);
    if (!fault) fault = add(line.text, encoding, t);
    if (fault) return LineFault{line.number, std::move(*fault)};
    return std::nullopt;
  }
  std::optional<LineFault> finish() { return std::nullopt; }
};

// A line's bytes kept until its turn comes: within itself when short, as
// the lines of the default widths are, so that keeping one is one copy.
class KeptText {
 public:
  void keep(std::string_view text) {
    size_ = text.size();
    if (size_ <= inline_bytes)
      std::memcpy(inline_.data(), text.data(), size_);
    else
      long_.assign(text);
  }

  std::string_view view() const {
    return size_ <= inline_bytes ? std::string_view(inline_.data(), size_)
                                 : std::string_view(long_);
  }

 private:
  static constexpr std::size_t inline_bytes = 40;
  std::array<char, inline_bytes> inline_;
  std::size_t size_ = 0;
  std::string long_;
};

// Takes the lines of select.txt a few lines behind the reading: as a line
// comes, the hashes of its two keys are taken and their slots of the
// indexes asked for, halfway the keys those slots name, and it is
// checked and added once `ahead` more lines have come, by when both are in
// the cache. Each line is checked in
// its turn, so the first fault is the same as line by line.
class SelectionsAhead {
 public:
  explicit SelectionsAhead(records::Tables& t)
      : t_(t),
        student_width_(records::width_of(student_columns[records::key_column], t.limits)),
        course_width_(records::width_of(course_columns[records::key_column], t.limits)) {}

  std::optional<LineFault> take(const Line& line, Encoding encoding) {
    std::optional<LineFault> fault;
    if (count_ == ahead) fault = add_oldest();
    if (fault) return fault;
    Waiting& w = waiting_[(first_ + count_++) % ahead];
    w.number = line.number;
    w.text.keep(line.text);
    w.encoding = encoding;
    w.hashes = {};
    // In GBK the keys are the cells themselves: they are hashed once, here.
    if (encoding == Encoding::gbk) {
      w.plain_tab = plain_tab(line.text, student_width_, course_width_);
      const std::size_t tab = w.plain_tab != 0 ? w.plain_tab : line.text.find(cell_separator);
      if (tab != std::string_view::npos) {
        w.hashes = {true, records::KeyIndex::hash_of(line.text.substr(0, tab)),
                    records::KeyIndex::hash_of(line.text.substr(tab + 1))};
        t_.stu.prefetch(w.hashes.student);
        t_.cou.prefetch(w.hashes.course);
      }
    }
    // Halfway, the index has its slots ready: the records they name are
    // asked for next.
    if (count_ > ahead / 2) {
      const KeyHashes& half = waiting_[(first_ + count_ - 1 - ahead / 2) % ahead].hashes;
      if (half.known) {
        t_.stu.prefetch_key(half.student);
        t_.cou.prefetch_key(half.course);
      }
    }
    return std::nullopt;
  }

  std::optional<LineFault> finish() {
    while (count_ > 0)
      if (std::optional<LineFault> fault = add_oldest()) return fault;
    return std::nullopt;
  }

 private:
  static constexpr int ahead = 32;

  struct Waiting {
    int number = 0;
    KeptText text;
    Encoding encoding = Encoding::gbk;
    KeyHashes hashes;
    std::size_t plain_tab = 0;  // a plainly sound line's tab, 0 for any other line
  };

  std::optional<LineFault> add_oldest() {
    Waiting& w = waiting_[first_];
    first_ = (first_ + 1) % ahead;
    count_ -= 1;
    Fault fault;
    if (t_.sel.size() >= static_cast<std::size_t>(t_.limits.capacity))
      fault = faults::too_many_records(t_.limits.capacity);
    else if (w.plain_tab != 0)
      fault = add_by_keys(w.text.view().substr(0, w.plain_tab),
                          w.text.view().substr(w.plain_tab + 1), w.hashes, t_);
    else if (!(fault = line_fault(w.text.view())))
      fault = add_selection(w.text.view(), w.encoding, w.hashes, t_);
    if (fault) return LineFault{w.number, std::move(*fault)};
    return std::nullopt;
  }

  records::Tables& t_;
  const std::size_t student_width_, course_width_;
  std::array<Waiting, ahead> waiting_;
  int first_ = 0;  // the oldest line waiting
  int count_ = 0;  // lines waiting
};

// The encoding the header line is written in, or nothing when it is the
// header in neither GBK nor UTF-8 (with or without a byte-order mark).
std::optional<Encoding> header_encoding(std::string_view text, std::string_view header) {
  if (text == header) return Encoding::gbk;
  if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
  if (gbk_text::from_utf8(text) == header) return Encoding::utf8;
  return std::nullopt;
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
Parsed parse(const FileSource& file, std::string_view header, Records records) {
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
    if (!written) found = LineFault{line.number, faults::wrong_header()};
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

template <class AddRecord, class Held>
LineByLine<AddRecord, Held> line_by_line(AddRecord add, Held held, records::Tables& t) {
  return {add, held, t};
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

}  // namespace

LoadOutcome load_tables(const SavedSources& files, const records::Limits& limits) {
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
  Parsed students = parse(files.students, student_header(),
                          line_by_line(
                              add_student, [&] { return t.stu.size(); }, t));
  if (auto* fault = std::get_if<LineFault>(&students))
    return refused(student_file_name, std::move(*fault));
  Parsed courses = parse(files.courses, course_header(),
                         line_by_line(
                             add_course, [&] { return t.cou.size(); }, t));
  if (auto* fault = std::get_if<LineFault>(&courses))
    return refused(course_file_name, std::move(*fault));
  // The counts in course.txt lag behind the choices: they are counted again.
  Parsed selections = parse(files.selections, select_header(), SelectionsAhead(t));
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
