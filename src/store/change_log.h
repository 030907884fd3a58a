// The changes a run makes, as the change log of a shared database keeps
// them: what each change is, the rules it must keep against the tables as
// they stand when it is made, and how a run that reads it from the log
// makes the same change to its own tables in memory.
//
// A log row holds the whole change (the record's fields, the keys it
// names), so that bringing a run up to date reads the log alone, never
// the tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "records/limits.h"
#include "records/record_types.h"
#include "records/tables.h"

namespace store {

enum class ChangeKind {
  student_entered,
  course_entered,
  student_replaced,
  course_replaced,
  student_removed,
  course_removed,
  selection_made,
  limits_raised,  // the run that opened the database raised them
  imported,       // the records of an --import: a run reloads the tables whole
};

// The kind's name in the log's `kind` column, and back.
std::string_view kind_name(ChangeKind k);
std::optional<ChangeKind> kind_named(std::string_view name);

struct LoggedChange {
  ChangeKind kind;
  std::string key;        // the record named: an edit's old key, a removal's, a choice's student
  std::string other_key;  // a choice's course
  std::string fields;     // an entry's or an edit's record (see fields_of), or the limits
};

// What a change comes to.
enum class ChangeOutcome {
  committed,        // the database holds it, and so do the tables
  failed,           // nothing of it is kept (disk full, I/O error, the server gone)
  key_taken,        // another record holds the key it gives
  table_full,       // the table it adds to holds its capacity
  student_missing,  // a choice names a student no longer there
  course_missing,   // a choice names a course no longer there
  record_missing,   // an edit or a removal names a record no longer there
};

// A record's fields in column order, separated by a tab, which no value
// holds (values are GBK words without control bytes).
std::string fields_of(const records::student_info& r);
std::string fields_of(const records::course_info& r);
std::optional<records::student_info> student_from(std::string_view fields);
std::optional<records::course_info> course_from(std::string_view fields);

// Limits as a log row's fields: "capacity\twidth", the width empty for
// each column's own.
std::string fields_of(const records::Limits& l);
std::optional<records::Limits> limits_from(std::string_view fields);

LoggedChange entered(const records::student_info& r);
LoggedChange entered(const records::course_info& r);
LoggedChange replaced(std::string_view old_key, const records::student_info& r);
LoggedChange replaced(std::string_view old_key, const records::course_info& r);
LoggedChange student_removed(std::string_view key);
LoggedChange course_removed(std::string_view key);
LoggedChange selection_made(std::string_view student_key, std::string_view course_key);

// Whether the change may be made to the tables as they stand: committed
// when it may, otherwise the rule it breaks.
ChangeOutcome check(const records::Tables& t, const LoggedChange& c);

// Makes the change to the tables; false when it cannot be made (a log row
// that breaks the rules, which only another program could have written).
bool apply(records::Tables& t, const LoggedChange& c);

// The change in a few words for a line: "录入学生 S1".
std::string describe(const LoggedChange& c);

}  // namespace store
