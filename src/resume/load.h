// Loading the tables of a resumed run from the three files the last run
// left: student.txt, course.txt and select.txt.
//
// A loaded file must hold what the program writes. What an editor leaves is
// forgiven: lines ended by LF alone, a last line without its end, empty
// lines at the end, and a file saved as UTF-8 (with or without a byte-order
// mark; its header says so), whose values must be characters GBK can hold.
// Anything else is refused. The files are checked whole before anything is stored: the tables
// either get all that the files hold or stay as they were. A course's count of selections is
// counted again from the selections; the count in course.txt is not trusted, since choosing a
// course does not rewrite it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "records/limits.h"
#include "records/tables.h"

namespace resume {

// The bytes of one file, or nullopt when there is no such file.
using FileBytes = std::optional<std::string>;

// What the last run left. A missing file is an empty table.
struct SavedFiles {
  FileBytes students;
  FileBytes courses;
  FileBytes selections;
};

// Takes the next block of a file's bytes; false when it wants no more.
using BlockTaker = std::function<bool(std::string_view block)>;

// The bytes of one file as they come, a block at a time: each_block gives
// `take` every block in order until the end or until it answers false,
// and tells what kept it from reading the rest (nothing when nothing did).
struct FileSource {
  bool present;  // false: there is no such file
  std::function<std::optional<std::string>(const BlockTaker& take)> each_block;
  std::uint64_t bytes = 0;  // how many there are, as far as known beforehand
};

struct SavedSources {
  FileSource students;
  FileSource courses;
  FileSource selections;
};

// A source of content that is all in memory, in one block.
FileSource whole(const FileBytes& bytes);

// How a loaded file's bytes stood.
enum class Form {
  own,       // exactly as the program writes: GBK, CR LF after every line
             // (the last included), no empty line at the end; or no file
  forgiven,  // it loaded only by forgiving what an editor leaves (LF-only
             // line ends, a last line without its end, empty lines at the
             // end, UTF-8, or no bytes at all); the next write must
             // rewrite it whole in the program's own form before anything
             // is appended to it
};

// One Form for each of the three files.
struct FileForms {
  Form students = Form::own;
  Form courses = Form::own;
  Form selections = Form::own;
};

// The files' records: how many of each, how each file stood, and the
// tables that hold them, for the run to take.
struct Loaded {
  int students;
  int courses;
  int selections;
  FileForms forms = {};
  records::Tables tables = {};
};

// A file is not sound; nothing was loaded.
struct Refused {
  std::string_view file;  // the file's name
  int line;               // 1-based, or 0 when the fault is the file as a whole
  std::string message;    // what is wrong, in GBK
};

using LoadOutcome = std::variant<Loaded, Refused>;

// How a load spreads the checks of each file's lines: over so many
// threads besides the one that reads, `batch_lines` lines at a time. The
// outcome is the same whatever they are.
struct LoadWork {
  int student_threads = 0;
  int course_threads = 0;
  int selection_threads = 0;
  std::size_t batch_lines = 4096;
};

// Builds the tables of a run under the limits from the three contents in
// one pass over each, and gives them whole in Loaded: records in file
// order, selections naming the loaded positions, every people counted
// from the selections. A table holds at most the capacity, a value at
// most its column's width. On the first fault, in the order student.txt,
// course.txt, select.txt and line by line, it gives the refusal alone.
// A large select.txt is checked on a few threads, a small one on this one.
LoadOutcome load_tables(const SavedSources& files, const records::Limits& limits);
LoadOutcome load_tables(const SavedSources& files, const records::Limits& limits,
                        const LoadWork& work);

// The same for contents held whole.
LoadOutcome load_tables(const SavedFiles& files, const records::Limits& limits = {});

// "已载入学生 3 条、课程 2 条、选课记录 4 条。"
std::string loaded_summary(const Loaded& loaded);

// "student.txt 第3行：学号重复", or "student.txt：无法读取" for a fault of
// the whole file.
std::string refusal_text(const Refused& refused);

}  // namespace resume
