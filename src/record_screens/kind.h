// What the student screens and the course screens have in common is one
// piece of code (shared_screens.h), driven by a Kind: a description of one
// record table, its export file and its texts. Everything in which students
// and courses differ is a member here, so the differences stand side by
// side in students/student_kind.cpp and courses/course_kind.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "records/table_ops.h"
#include "screens/screen.h"

namespace record_screens {

// One text field of one record.
struct FieldRef {
  std::span<char> storage;  // the field's bytes, terminator included
  std::string_view title;   // its column title
};

// The text fields of one record in record order: the key first, the name
// second.
struct TextFields {
  std::array<FieldRef, 7> field;
  int count;

  std::span<const FieldRef> all() const { return {field.data(), static_cast<std::size_t>(count)}; }
};

inline constexpr int key_field = 0;
inline constexpr int name_field = 1;

struct Kind {
  // --- The table ---
  std::int32_t* last;                    // its counter: i or j
  int capacity;                          // SIZE_STU or SIZE_COU
  TextFields (*fields_at)(int pos);      // the text fields of the slot at pos
  void (*start_record)(int pos);         // what a new record holds besides its typed words
  void (*move_down_after)(int pos);      // closes the gap at pos and lowers the counter
  records::SelectionSide side;           // which side of a selection names this table
  bool (*may_have_selections)(int pos);  // whether a removal must search sel

  // --- The export file ---
  const char* file_name;
  std::string_view file_header;       // the header line, without its line break
  std::string (*file_line)(int pos);  // a record line, without its line break

  // --- Screens ---
  screens::Screen menu;  // where the screens of this table return
  screens::Screen search_mode, by_key, by_name, edit, remove;
  screens::Screen after_entry_open_failure;

  // --- Entry texts ---
  std::string_view entry_titles;     // printed with a line break
  std::string_view entry_duplicate;  // printed with a line break
  std::string_view entry_full;       // printed with a line break

  // --- Lookup texts ---
  std::string_view search_choices;
  std::string_view key_prompt, name_prompt;
  std::string_view key_not_found, name_not_found;  // printed exactly

  // --- Display block ---
  std::string_view list_header;  // above the rows of the lookups and the list
  void (*print_row)(int pos);    // a row of the lookups and the list
  std::string_view list_rule;    // the rule of the list and edit screens
  std::string_view edit_header;  // the edit screen shows the record this way
  void (*print_edit_row)(int pos);

  // --- Edit and removal texts ---
  std::string_view edit_prompt;  // also the prompt of the removal screen
  std::string_view edit_key_in_use;
  std::string_view key_missing;  // printed with a line break
};

}  // namespace record_screens
