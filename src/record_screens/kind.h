// What the student screens and the course screens have in common is one
// piece of code (shared_screens.h), driven by a Kind: a description of one
// record table as its screens show it, and their texts. The table's file
// is described with the other files (records/file_format.h). Everything in
// which students and courses differ is a member here, so the differences
// stand side by side in students/student_kind.cpp and
// courses/course_kind.cpp.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/tables.h"
#include "screens/screen.h"
#include "store/store.h"

namespace record_screens {

// One text column under the limits in force: its title and the most bytes
// of text it holds.
struct TextColumn {
  std::string_view title;
  std::size_t width;
};

// The text columns of one kind of record in record order, as many as its
// column description has: the key first, the name second.
using TextColumns = std::vector<TextColumn>;

inline constexpr int key_field = 0;
inline constexpr int name_field = 1;

// The typed values of one record, in column order.
using Words = std::span<const std::string>;

// The functions of a Kind work on the table it describes in the tables
// they are handed: the run's, or a test's.
struct Kind {
  // --- The table ---
  store::Table table;                                                     // as the store knows it
  int (*count)(const records::Tables& t);                                 // records held
  TextColumns (*columns)(const records::Tables& t);                       // under t's limits
  std::string_view (*text_at)(const records::Tables& t, int pos, int f);  // field f at pos
  int (*find_key)(const records::Tables& t, std::string_view key);        // its position, or -1
  void (*append)(records::Tables& t, Words words);                        // a new record at the end
  void (*replace)(records::Tables& t, int pos, Words words);  // new values, the rest kept
  void (*remove)(records::Tables& t, int pos);                // with every selection that names it

  // --- Screens ---
  screens::Screen menu;  // where the screens of this table return
  screens::Screen search_mode, by_key, by_name, edit, remove_screen;
  screens::Screen after_entry_open_failure;

  // --- Entry texts ---
  std::string_view entry_titles;     // printed with a line break
  std::string_view entry_duplicate;  // printed with a line break
  std::string_view records_of;  // "学生" in "学生记录已满（最多10条），无法继续录入！"

  // --- Lookup texts ---
  std::string_view search_choices;
  std::string_view key_prompt, name_prompt;
  std::string_view key_not_found, name_not_found;  // printed exactly

  // --- Display block ---
  std::string_view list_header;  // above the rows of the lookups and the list
  void (*print_row)(const records::Tables& t, int pos);  // a row of the lookups and the list
  std::string_view list_rule;                            // the rule of the list and edit screens
  std::string_view edit_header;  // the edit screen shows the record this way
  void (*print_edit_row)(const records::Tables& t, int pos);

  // --- Edit and removal texts ---
  std::string_view edit_prompt;  // also the prompt of the removal screen
  std::string_view edit_key_in_use;
  std::string_view key_missing;  // printed with a line break
};

}  // namespace record_screens
