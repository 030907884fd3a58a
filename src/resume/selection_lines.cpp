#include "resume/selection_lines.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "records/columns.h"
#include "records/file_format.h"
#include "resume/fault_texts.h"

namespace resume {

namespace {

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
    tab = b == static_cast<unsigned char>(records::cell_separator) ? k : tab;
  }
  if (outside != 1 || tab + 1 == text.size()) return 0;
  if (tab > student_width || text.size() - tab - 1 > course_width) return 0;
  return tab;
}

// The selection of the student and the course whose keys these are.
Fault select_by_keys(std::string_view student_key, std::string_view course_key,
                     const KeyHashes& hashes, const records::Tables& t, records::select& out) {
  const std::optional<records::Slot> student =
      hashes.known ? t.stu.find_slot(student_key, hashes.student) : t.stu.find_slot(student_key);
  if (!student) return faults::unknown_student(records::selected_student_title, student_key);
  const std::optional<records::Slot> course =
      hashes.known ? t.cou.find_slot(course_key, hashes.course) : t.cou.find_slot(course_key);
  if (!course) return faults::unknown_course(records::selected_course_title, course_key);
  out = {*student, *course};
  return std::nullopt;
}

std::size_t student_key_width(const records::Limits& limits) {
  return records::width_of(records::student_columns[records::key_column], limits);
}
std::size_t course_key_width(const records::Limits& limits) {
  return records::width_of(records::course_columns[records::key_column], limits);
}

// A selection line names the student and the course by their keys, which
// are checked as the key columns would take them.
Fault select_of_line(std::string_view text, Encoding encoding, const KeyHashes& hashes,
                     const records::Tables& t, records::select& out) {
  if (Fault fault = line_fault(text)) return fault;
  const Cells cells = cells_of(text);
  if (cells.count != 2) return faults::cell_count(2, cells.count);
  const std::string_view student_title = records::selected_student_title;
  const std::string_view course_title = records::selected_course_title;
  // The keys as the key columns take them; a GBK file's are its cells.
  std::string student_utf8, course_utf8;
  const std::optional<std::string_view> student_key = in_gbk(cells[0], encoding, student_utf8);
  if (!student_key) return faults::not_in_gbk(student_title);
  if (Fault f = cell_fault(*student_key, student_title, student_key_width(t.limits))) return f;
  const std::optional<std::string_view> course_key = in_gbk(cells[1], encoding, course_utf8);
  if (!course_key) return faults::not_in_gbk(course_title);
  if (Fault f = cell_fault(*course_key, course_title, course_key_width(t.limits))) return f;
  return select_by_keys(*student_key, *course_key, hashes, t, out);
}

// What a line of a batch is known to be before its keys are looked up.
struct Prepared {
  std::size_t plain_tab = 0;  // a plainly sound line's tab, 0 for any other line
  KeyHashes hashes;
};

// The first look at a line: in GBK its keys are the cells themselves, and
// they are hashed once, here, and their slots of the indexes asked for.
Prepared prepare(std::string_view text, Encoding encoding, const records::Tables& t) {
  Prepared p;
  if (encoding != Encoding::gbk) return p;
  p.plain_tab = plain_tab(text, student_key_width(t.limits), course_key_width(t.limits));
  const std::size_t tab = p.plain_tab != 0 ? p.plain_tab : text.find(records::cell_separator);
  if (tab == std::string_view::npos) return p;
  p.hashes = {true, records::KeyIndex::hash_of(text.substr(0, tab)),
              records::KeyIndex::hash_of(text.substr(tab + 1))};
  t.stu.prefetch(p.hashes.student);
  t.cou.prefetch(p.hashes.course);
  return p;
}

Fault select_of(std::string_view text, Encoding encoding, const Prepared& p,
                const records::Tables& t, records::select& out) {
  if (p.plain_tab != 0)
    return select_by_keys(text.substr(0, p.plain_tab), text.substr(p.plain_tab + 1), p.hashes, t,
                          out);
  return select_of_line(text, encoding, p.hashes, t, out);
}

// Checks the batch's lines in order up to the first faulty one. A line is
// looked up `ahead` lines after its first look, by when its index slots
// are in the cache; halfway, the keys those slots name are asked for.
void check_in_turn(LineBatch<records::select>& b, const records::Tables& t) {
  constexpr std::size_t ahead = 32;
  const std::size_t n = b.lines.size();
  std::array<Prepared, ahead> prepared;
  b.checked.reserve(n);
  for (std::size_t k = 0; k < n + ahead; ++k) {
    Prepared& slot = prepared[k % ahead];  // line k's, once line k - ahead is done with it
    if (k >= ahead) {
      const LineBatch<records::select>::Entry& line = b.lines[k - ahead];
      records::select chosen{};
      if (Fault fault = select_of(b.text(line), line.encoding, slot, t, chosen)) {
        b.fault = LineFault{line.number, std::move(*fault)};
        return;
      }
      b.checked.push_back(chosen);
    }
    if (k < n) slot = prepare(b.text(b.lines[k]), b.lines[k].encoding, t);
    if (k >= ahead / 2 && k - ahead / 2 < n) {
      const KeyHashes& half = prepared[(k - ahead / 2) % ahead].hashes;
      if (half.known) {
        t.stu.prefetch_key(half.student);
        t.cou.prefetch_key(half.course);
      }
    }
  }
}

}  // namespace

void SelectionLines::check(LineBatch<records::select>& b) const { check_in_turn(b, t); }

}  // namespace resume
