// What a resumed run knows of its kept files on the disk: which files'
// bytes are not what the program would write for the tables now (a save
// that failed, a file that loaded only by forgiveness), so that its next
// save writes them too and its end can tell of them, and which files hold
// exactly what a rewrite would write, so that lines may be appended to
// them. The store of the kept files makes one at its start and keeps it
// to the run's end; a plain run has none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace resume {

// Why a file is behind the tables.
enum class Lag {
  forgiven,  // it loaded only by forgiveness: same records, not the program's form
  unsaved,   // a save of a change to it failed: the disk lacks the change
  pending,   // its change counted, but its new content still waits in the
             // commit record: nothing may be appended until that is settled
};

// A file that is behind the tables. What it should hold is made from the
// tables when it is saved (`content` makes it, piece by piece), never kept:
// a later change is then never overwritten by an older content.
struct Behind {
  std::string name;
  Lag lag;
  files::ContentPieces content;
};

class KeptFiles {
 public:
  // Made once the tables are loaded: notes whether select.txt is there.
  KeptFiles();

  // The file is behind the tables. A later note replaces an earlier one.
  void note_behind(std::string_view name, Lag lag, files::ContentPieces content);

  // The file now holds what the program would write for the tables.
  void note_saved(std::string_view name);

  // The files behind the tables, in the order they fell behind.
  const std::vector<Behind>& files_behind() const { return behind_; }

  // Whether the file is among them.
  bool is_behind(std::string_view name) const;

  // Whether a change is in the tables that no file holds.
  bool changes_unsaved() const;

  // Whether any file lags the tables by a change (unsaved or pending), so
  // that a new line must not be appended anywhere before a whole save.
  bool changes_behind() const;

  // Whether the file holds byte for byte what a whole rewrite would write
  // for the tables now: after a whole save, and kept by every append that
  // went in. A resumed entry then need not rewrite it at its end.
  bool in_form(std::string_view name) const;
  void note_in_form(std::string_view name);

  // A selection was made or dropped: course.txt, whose lines count them, no
  // longer holds what a rewrite would write.
  void note_counts_changed();

  // Whether select.txt is there and holds exactly what a rewrite would
  // write now, so that a new selection may be appended to it.
  bool select_file_in_step() const;

 private:
  bool select_file_there_;           // there at the start, or saved since
  std::vector<Behind> behind_;       // the files behind the tables
  std::vector<std::string> formed_;  // the files that hold what a rewrite would write
};

}  // namespace resume
