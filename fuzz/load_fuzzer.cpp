// Any bytes as the three files a resumed run starts from. The loader must
// never crash, and:
//  - a refusal leaves the tables exactly as they were, names one of the
//    three files, and says what is wrong in text without a control byte
//    (it goes to the user's terminal);
//  - a load leaves tables that keep every rule, their counters matching the
//    counts it reports, no control byte in any field; and the files the
//    program would write from those tables load again to the same tables,
//    each in the program's own form.
//
// The data:
//   byte 0     bit 0, 1, 2: student.txt, course.txt, select.txt is missing;
//              bit 3: the capacity is 3, not 10; bit 4: every field is 16
//              bytes wide; bit 5: the files are loaded once more with their
//              lines checked on a thread in batches of two, which must
//              come to the same tables or the same refusal
//   byte 1,2   the length of student.txt's bytes, then 3,4 course.txt's
//   the rest   student.txt, course.txt, then select.txt to the end
// A length past the data's end takes what is there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "courses/course_screens.h"
#include "invariants.h"
#include "records/tables.h"
#include "resume/load.h"
#include "resume/select_file.h"
#include "store/text_file.h"
#include "students/student_screens.h"
#include "test_tables.h"
#include "work_directory.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "load fuzzer: %s\n", what);
  std::abort();
}

// Everything the tables hold, as bytes: every field of every record, each
// course's people, every selection, and the limits.
std::string snapshot(const records::Tables& t) {
  std::string s;
  for (const record_screens::Kind* k : {&students::kind(), &courses::kind()}) {
    for (int p = 0; p < k->count(t); ++p)
      for (int f = 0; f < static_cast<int>(k->columns(t).size()); ++f)
        (s += k->text_at(t, p, f)) += '\0';
    s += '\1';
  }
  for (int p = 0; p < t.cou.size(); ++p) s += std::to_string(t.cou[p].people) + ",";
  for (const records::select& a : t.sel)
    s +=
        std::to_string(t.stu.position_of(a.s)) + ":" + std::to_string(t.cou.position_of(a.c)) + ",";
  s += std::to_string(t.limits.capacity) + "/" + std::to_string(t.limits.width.value_or(0));
  return s;
}

// A run's tables before the load: one record in each, so that a refusal
// that touched them would show.
void fill_before(const records::Limits& limits) {
  testing_support::reset_tables(limits);
  records::student_info s{};
  s.stu_ID = "BEFORE";
  testing_support::tables().stu.push_back(s);
  records::course_info c{};
  c.course_ID = "BEFORE";
  testing_support::tables().cou.push_back(c);
  records::add_selection(testing_support::tables(), 0, 0);
}

bool has_control_byte(std::string_view text) {
  for (char ch : text) {
    auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7f) return true;
  }
  return false;
}

// Every text field of every loaded record is free of control bytes.
bool fields_clean(const records::Tables& t) {
  for (const record_screens::Kind* k : {&students::kind(), &courses::kind()})
    for (int p = 0; p < k->count(t); ++p)
      for (int f = 0; f < static_cast<int>(k->columns(t).size()); ++f)
        if (has_control_byte(k->text_at(t, p, f))) return false;
  return true;
}

// What a load came to: its refusal, or the tables it left.
std::string outcome_text(const resume::LoadOutcome& outcome) {
  if (const auto* refused = std::get_if<resume::Refused>(&outcome))
    return "refused " + resume::refusal_text(*refused);
  return "loaded " + snapshot(std::get<resume::Loaded>(outcome).tables);
}

std::string_view take(std::string_view& rest, std::size_t n) {
  std::string_view part = rest.substr(0, n);
  rest.remove_prefix(part.size());
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzing::make_paths_absolute(argc, argv);
  fuzzing::enter_work_directory("course-select-load-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  auto byte = [&](std::size_t k) { return k < size ? data[k] : std::uint8_t{0}; };
  const std::uint8_t missing = byte(0);
  const std::size_t student_bytes = byte(1) | (byte(2) << 8);
  const std::size_t course_bytes = byte(3) | (byte(4) << 8);
  rest.remove_prefix(std::min<std::size_t>(5, size));
  resume::SavedFiles files;
  std::string_view students = take(rest, student_bytes);
  std::string_view courses = take(rest, course_bytes);
  if (!(missing & 1)) files.students = std::string(students);
  if (!(missing & 2)) files.courses = std::string(courses);
  if (!(missing & 4)) files.selections = std::string(rest);

  const records::Limits limits{missing & 8 ? 3 : records::default_capacity,
                               missing & 16 ? std::optional<int>(16) : std::nullopt};
  static records::Tables tables;
  testing_support::use_tables(tables);
  fill_before(limits);
  const std::string before = snapshot(tables);
  resume::LoadOutcome outcome = resume::load_tables(files, limits);
  if (missing & 32) {
    const std::string line_by_line = outcome_text(outcome);
    fill_before(limits);
    const resume::SavedSources sources{resume::whole(files.students), resume::whole(files.courses),
                                       resume::whole(files.selections)};
    if (outcome_text(resume::load_tables(sources, limits, {1, 1, 1, 2})) != line_by_line)
      fail("lines checked on a thread in batches loaded otherwise than line by line");
  }
  if (const auto* refused = std::get_if<resume::Refused>(&outcome)) {
    if (snapshot(tables) != before) fail("a refusal changed the tables");
    if (refused->file != "student.txt" && refused->file != "course.txt" &&
        refused->file != "select.txt")
      fail("a refusal names no saved file");
    if (refused->line < 0 || refused->message.empty()) fail("a refusal says nothing");
    if (has_control_byte(resume::refusal_text(*refused))) fail("a refusal holds a control byte");
    return 0;
  }

  resume::Loaded& loaded = std::get<resume::Loaded>(outcome);
  tables = std::move(loaded.tables);
  const records::Tables& t = tables;
  if (loaded.students != t.i() + 1 || loaded.courses != t.j() + 1 || loaded.selections != t.x() + 1)
    fail("the counts told are not the tables'");
  if (std::vector<std::string> broken = testing_support::broken_invariants(); !broken.empty()) {
    std::fprintf(stderr, "broken: %s\n", broken.front().c_str());
    fail("a load broke a rule of the tables");
  }
  if (!fields_clean(t)) fail("a loaded field holds a control byte");

  // What the program would write now loads back to the same tables.
  resume::SavedFiles written{store::file_content(records::student_file(), t),
                             store::file_content(records::course_file(), t),
                             resume::select_file_content(t)};
  const std::string loaded_tables = snapshot(t);
  fill_before(limits);
  const resume::LoadOutcome again = resume::load_tables(written, limits);
  const auto* reloaded = std::get_if<resume::Loaded>(&again);
  if (!reloaded) fail("the program's own files were refused");
  if (reloaded->forms.students != resume::Form::own ||
      reloaded->forms.courses != resume::Form::own ||
      reloaded->forms.selections != resume::Form::own)
    fail("the program's own files were not taken as its own form");
  if (snapshot(reloaded->tables) != loaded_tables)
    fail("the program's own files loaded to other tables");
  return 0;
}
