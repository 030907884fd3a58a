// What the screens ask of kept records, whatever keeps them: the screens
// tell the store what happened (a record entered, changed or removed, a
// course chosen, an entry visit begun and ended) and hear back whether the
// tables now hold the change; they never decide how it is saved.
//
// A change comes with the step that makes it in the tables (`Apply`), so
// that the store decides the order: a text store makes the change and then
// writes its files, and the tables keep the change even when a write
// fails (the run tells of it at its end); a database commits first and
// makes the change only when the commit went in, so that a failed commit
// leaves the tables as they were. Either way a failure has been shown,
// with its pause, before the call returns.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/flow.h"

namespace store {

// The two tables of records the screens enter, edit and remove.
enum class Table { students, courses };

// The typed values of one record, in column order (records/columns.h).
using Words = std::span<const std::string>;

// The step that makes a change in the run's tables.
using Apply = std::function<void()>;

// Whether the tables hold the change after the store heard of it.
enum class Change {
  made,      // the tables hold it (saved, or kept for a later save)
  not_made,  // the save failed and the tables are as before: no success text
};

// A change that another run's records, committed meanwhile, refused: the
// store has shown nothing, and the screen tells it with its own text.
enum class Conflict {
  none,
  key_taken,        // another record holds the key typed
  table_full,       // the table holds its capacity
  student_missing,  // a choice names a student no longer there
  course_missing,   // a choice names a course no longer there
  record_missing,   // an edit or a removal names a record no longer there
};

struct Told {
  Change change;
  console::Flow flow;                  // input_ended when input ended at a failure's pause
  Conflict conflict = Conflict::none;  // with not_made: why, when it was a rule
};

// One visit of an entry screen, from its first output to its end.
class EntryVisit {
 public:
  virtual ~EntryVisit() = default;

  enum class Began {
    open,         // ready for the first record
    cannot_open,  // nothing can be entered (the table's file cannot be opened)
    input_ended,  // input ended at the pause after a failure
  };
  virtual Began begin() = 0;

  // A record typed in whole, with its step into the table.
  virtual Told add(Words words, const Apply& apply) = 0;

  // Between the records: the question after one was answered with "y".
  virtual void reopen() = 0;
  // The answer to the question after a record was read.
  [[nodiscard]] virtual console::Flow close() = 0;
  // Input ended; nothing more is shown.
  virtual void abandon() = 0;
  // The visit ends with at least one record entered.
  [[nodiscard]] virtual console::Flow end_visit() = 0;
};

// What a typed value must be besides fitting its column.
enum class TypedValues {
  fitting,  // any bytes that fit: the plain files are never loaded again
  words,    // one word of GBK (records/gbk_word.h), as the next start loads it
};

class Store {
 public:
  virtual ~Store() = default;

  // Before each screen: a store that others change too brings the tables
  // up to date with what they committed. The lines to show first.
  virtual std::vector<std::string> look() { return {}; }
  // The rule for the values typed into the screens, so that nothing is
  // kept that the next start of this store would refuse.
  virtual TypedValues typed_values() const = 0;

  virtual std::unique_ptr<EntryVisit> entry_visit(Table t) = 0;

  // Every field of the record at pos, whose key is old_key, becomes words;
  // the selections that name it follow it.
  virtual Told replace(Table t, int pos, std::string_view old_key, Words words,
                       const Apply& apply) = 0;

  // The record at pos, whose key is key, goes with every selection that
  // names it.
  virtual Told remove(Table t, int pos, std::string_view key, const Apply& apply) = 0;

  // A new selection of the course by the student, by their keys.
  virtual Told choose(std::string_view student_key, std::string_view course_key,
                      const Apply& apply) = 0;
};

// The failure texts every store shows, each followed by a pause.
inline constexpr std::string_view open_failed_text = "\n打开文件失败,无法保存至文件。";
inline constexpr std::string_view write_failed_text = "\n写入文件失败,无法保存至文件。";

// An edit or a removal of a record another run removed meanwhile.
inline constexpr std::string_view student_gone_text = "该学生已被其他用户删除，本次修改未保存。";
inline constexpr std::string_view course_gone_text = "该课程已被其他用户删除，本次修改未保存。";

}  // namespace store
