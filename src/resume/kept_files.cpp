#include "resume/kept_files.h"

#include <algorithm>

#include "platform/file_system.h"
#include "resume/file_format.h"

namespace resume {

namespace {

bool kept = false;               // set once at the start of a resumed run
bool select_file_there = false;  // select.txt was there at the start, or has been saved since
std::vector<Behind> behind;      // the files behind the tables

// A missing file reads as missing whatever the limit; any other as
// something.
bool is_there(std::string_view name) {
  return files::read_whole(std::string(name).c_str(), 0).outcome != files::Read::missing;
}

}  // namespace

void keep_selections() {
  kept = true;
  select_file_there = is_there(select_file_name);
}

bool selections_kept() { return kept; }

void note_behind(std::string_view name, std::string content, Lag lag) {
  note_saved(name);
  behind.push_back({std::string(name), std::move(content), lag});
}

void note_saved(std::string_view name) {
  std::erase_if(behind, [name](const Behind& b) { return b.name == name; });
  if (name == select_file_name) select_file_there = true;
}

const std::vector<Behind>& files_behind() { return behind; }

bool changes_unsaved() {
  return std::any_of(behind.begin(), behind.end(),
                     [](const Behind& b) { return b.lag == Lag::unsaved; });
}

bool select_file_in_step() {
  return select_file_there && std::none_of(behind.begin(), behind.end(), [](const Behind& b) {
           return b.name == select_file_name;
         });
}

}  // namespace resume
