// The files a run keeps, and in a resumed run what is known of them on the
// disk. Only a resumed run reads select.txt at the start and rewrites it
// after every change to the selections or to a key that they name; any
// other run never touches it. A resumed run also keeps count of the files
// whose bytes on the disk are not what the program would write for the
// tables now (a save that failed, a file that loaded only by forgiveness),
// so that its next save writes them too, and its end can tell of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace resume {

// Called once, at the start of a resumed run, once the tables are loaded.
void keep_selections();

bool selections_kept();

// Why a file is behind the tables.
enum class Lag {
  forgiven,  // it loaded only by forgiveness: same records, not the program's form
  unsaved,   // a save of a change to it failed: the disk lacks the change
};

// A file that is behind the tables, and the bytes it should hold.
struct Behind {
  std::string name;
  std::string content;
  Lag lag;
};

// The file should hold `content`. A later note replaces an earlier one.
void note_behind(std::string_view name, std::string content, Lag lag);

// The file now holds what the program would write for the tables.
void note_saved(std::string_view name);

// The files behind the tables, in the order they fell behind.
const std::vector<Behind>& files_behind();

// Whether a change is in the tables that no file holds.
bool changes_unsaved();

// Whether select.txt is there and holds exactly what a rewrite would write
// now, so that a new selection may be appended to it.
bool select_file_in_step();

}  // namespace resume
