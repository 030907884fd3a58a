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
//   byte 0     bit 0, 1, 2: student.txt, course.txt, select.txt is missing
//   byte 1,2   the length of student.txt's bytes, then 3,4 course.txt's
//   the rest   student.txt, course.txt, then select.txt to the end
// A length past the data's end takes what is there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "courses/course_screens.h"
#include "invariants.h"
#include "records/tables.h"
#include "records/text_field.h"
#include "resume/load.h"
#include "resume/select_file.h"
#include "students/student_screens.h"
#include "work_directory.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "load fuzzer: %s\n", what);
  std::abort();
}

// The tables and their counters, as bytes.
std::string snapshot() {
  std::string s;
  auto add = [&](const void* p, std::size_t n) { s.append(static_cast<const char*>(p), n); };
  add(records::stu.data(), sizeof records::stu);
  add(records::cou.data(), sizeof records::cou);
  add(records::sel.data(), sizeof records::sel);
  add(&records::i, sizeof records::i);
  add(&records::j, sizeof records::j);
  add(&records::x, sizeof records::x);
  return s;
}

// A run's tables before the load: one record in each, so that a refusal
// that touched them would show.
void fill_before() {
  records::reset_tables();
  records::store(records::stu[0].stu_ID, "BEFORE");
  records::store(records::cou[0].course_ID, "BEFORE");
  records::cou[0].people = 1;
  records::sel[0] = {0, 0};
  records::i = records::j = records::x = 0;
}

bool has_control_byte(std::string_view text) {
  for (char ch : text) {
    auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7f) return true;
  }
  return false;
}

// Every text field of every loaded record is free of control bytes.
bool fields_clean() {
  for (const record_screens::Kind* k : {&students::kind(), &courses::kind()}) {
    for (int p = 0; p <= *k->last; ++p) {
      const record_screens::TextFields fields = k->fields_at(p);
      for (const record_screens::FieldRef& f : fields.all())
        if (has_control_byte(records::text_of(f.storage))) return false;
    }
  }
  return true;
}

// The whole export file the program writes for a table.
std::string export_of(const record_screens::Kind& k) {
  std::string out = std::string(k.file_header) + "\r\n";
  for (int p = 0; p <= *k.last; ++p) out += k.file_line(p) + "\r\n";
  return out;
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

  fill_before();
  const std::string before = snapshot();
  resume::LoadOutcome outcome = resume::load_tables(files);
  if (const auto* refused = std::get_if<resume::Refused>(&outcome)) {
    if (snapshot() != before) fail("a refusal changed the tables");
    if (refused->file != "student.txt" && refused->file != "course.txt" &&
        refused->file != "select.txt")
      fail("a refusal names no saved file");
    if (refused->line < 0 || refused->message.empty()) fail("a refusal says nothing");
    if (has_control_byte(resume::refusal_text(*refused))) fail("a refusal holds a control byte");
    return 0;
  }

  const resume::Loaded loaded = std::get<resume::Loaded>(outcome);
  if (loaded.students != records::i + 1 || loaded.courses != records::j + 1 ||
      loaded.selections != records::x + 1)
    fail("the counts told are not the tables'");
  if (std::vector<std::string> broken = testing_support::broken_invariants(); !broken.empty()) {
    std::fprintf(stderr, "broken: %s\n", broken.front().c_str());
    fail("a load broke a rule of the tables");
  }
  if (!fields_clean()) fail("a loaded field holds a control byte");

  // What the program would write now loads back to the same tables.
  resume::SavedFiles written{export_of(students::kind()), export_of(courses::kind()),
                             resume::select_file_content()};
  const std::string loaded_tables = snapshot();
  fill_before();
  const resume::LoadOutcome again = resume::load_tables(written);
  const auto* reloaded = std::get_if<resume::Loaded>(&again);
  if (!reloaded) fail("the program's own files were refused");
  if (reloaded->forms.students != resume::Form::own ||
      reloaded->forms.courses != resume::Form::own ||
      reloaded->forms.selections != resume::Form::own)
    fail("the program's own files were not taken as its own form");
  if (snapshot() != loaded_tables) fail("the program's own files loaded to other tables");
  return 0;
}
