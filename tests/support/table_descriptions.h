// The student table and the course table as the tests know them: two
// descriptions written out by hand, one per table, with the records the
// tests type, the screens that reach the table, the texts those screens
// print and the form of the export file. The tests of what the two tables
// share run once over each description; what only one table does is tested
// in a file of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "console/flow.h"
#include "screens/screen.h"
#include "store/text_store.h"

namespace expected {

// The text fields of one record in record order, the key first and the
// name second.
using Record = std::vector<std::string>;

// The values one after the other, `sep` between them.
inline std::string joined(const Record& r, const std::string& sep) {
  std::string out;
  for (std::size_t f = 0; f < r.size(); ++f) out += (f > 0 ? sep : "") + r[f];
  return out;
}
// The values as the user types them: one line, blanks between them.
inline std::string typed(const Record& r) { return joined(r, " ") + "\n"; }

// Values too long for one field, refused one after another.
struct TooLong {
  int field;
  std::vector<std::string> refused;
};

struct Table {
  const char* name;  // shown in the names of the tests

  // --- Records --------------------------------------------------------------
  std::vector<std::string> titles;   // the column title of each field
  std::vector<std::size_t> widths;   // the most bytes of text each field holds
  Record first, second, third;       // three records with distinct keys and names
  Record changed;                    // new values for `second` on the edit screen
  std::vector<Record> just_fitting;  // records whose values fill their fields
  std::vector<TooLong> too_long;

  // --- The table in memory ----------------------------------------------------
  int (*last)();               // the table's counter: the position of its last record
  void (*put)(const Record&);  // a record into the next slot
  Record (*at)(int pos);       // the text fields of a slot
  bool named_by_student_side;  // a selection names it by s, else by c

  // --- The export file --------------------------------------------------------
  std::string file_name;
  std::string file_header;        // the header line with CR LF
  std::size_t file_header_bytes;  // its documented size on disk
  // A record's line with CR LF; `people` is the number of selections that
  // name it, which only some tables write.
  std::string (*file_line)(const Record&, int people);
  console::Flow (*renew)(store::TextStore& files);  // the rewrite of the whole file

  // --- Screens ------------------------------------------------------------------
  screens::Screen menu, entry, search_mode, by_key, by_name, list, edit, remove;

  // --- Entry ----------------------------------------------------------------------
  std::string titles_line;      // the column titles and a line break
  std::size_t titles_bytes;     // documented, without the line break
  std::string duplicate_line;   // a key already in use
  std::size_t duplicate_bytes;  // documented, without the line break
  std::string table_full_line;

  // --- Lookups --------------------------------------------------------------------
  std::string search_menu;
  std::string key_lookup_prompt, name_lookup_prompt;
  std::string key_not_found, name_not_found;  // as printed

  // --- The display block ------------------------------------------------------------
  std::string block_header;        // above the rows of the lookups and the list
  std::size_t block_header_bytes;  // its documented length
  std::string list_rule;           // under the header of the list and edit screens
  std::string (*row)(const Record&, int people);
  std::string edit_header;  // the edit screen shows the record this way
  std::string (*edit_row)(const Record&);

  // --- Edit and removal -------------------------------------------------------------
  std::string key_prompt;        // the same on both screens
  std::string key_in_use;        // the edit screen meets another record's key
  std::string key_missing_line;  // no record has the key
};

// A failure message names the table, not the description's address.
inline void PrintTo(const Table* t, std::ostream* os) { *os << t->name; }

const Table& students();
const Table& courses();

// Both tables, for INSTANTIATE_TEST_SUITE_P, and the test name of each.
inline auto both_tables() { return ::testing::Values(&students(), &courses()); }
inline std::string table_name(const ::testing::TestParamInfo<const Table*>& info) {
  return info.param->name;
}

}  // namespace expected
