// Loading the tables of a resumed run from the three files the last run
// left: student.txt, course.txt and select.txt.
//
// A loaded file must be exactly what the program writes (a file edited by
// hand may end its lines with LF alone and leave out the last line's end).
// The files are checked whole before anything is stored: the tables either
// get all that the files hold or stay as they were. A course's count of
// selections is counted again from the selections; the count in
// course.txt is not trusted, since choosing a course does not rewrite it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace resume {

// The bytes of one file, or nullopt when there is no such file.
using FileBytes = std::optional<std::string>;

// What the last run left. A missing file is an empty table.
struct SavedFiles {
  FileBytes students;
  FileBytes courses;
  FileBytes selections;
};

// The tables now hold the files' records; how many of each.
struct Loaded {
  int students;
  int courses;
  int selections;
};

// A file is not sound; the tables are as they were.
struct Refused {
  std::string_view file;  // the file's name
  int line;               // 1-based, or 0 when the fault is the file as a whole
  std::string message;    // what is wrong, in GBK
};

using LoadOutcome = std::variant<Loaded, Refused>;

// Checks the three contents in full and only then fills stu, cou and sel
// and their counters: records in file order, selections naming the
// loaded positions, every people counted from the selections, every slot
// past a counter zero. On the first fault, in the order student.txt,
// course.txt, select.txt and line by line, it changes nothing.
LoadOutcome load_tables(const SavedFiles& files);

// "已载入学生 3 条、课程 2 条、选课记录 4 条。"
std::string loaded_summary(const Loaded& loaded);

// "student.txt 第3行：学号重复", or "student.txt：无法读取" for a fault of
// the whole file.
std::string refusal_text(const Refused& refused);

}  // namespace resume
