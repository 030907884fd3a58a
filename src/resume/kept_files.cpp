#include "resume/kept_files.h"

#include <algorithm>

#include "platform/file_system.h"
#include "records/file_format.h"

namespace resume {

namespace {

bool kept = false;               // set once at the start of a resumed run
bool select_file_there = false;  // select.txt was there at the start, or has been saved since
std::vector<Behind> behind;      // the files behind the tables
std::vector<std::string> formed;  // the files that hold what a rewrite would write

// A missing file reads as missing whatever the limit; any other as
// something.
bool is_there(std::string_view name) {
  return files::read_whole(std::string(name).c_str(), 0).outcome != files::Read::missing;
}

}  // namespace

void keep_selections() {
  kept = true;
  select_file_there = is_there(records::select_file_name);
}

bool selections_kept() { return kept; }

void note_behind(std::string_view name, Lag lag, files::ContentPieces content) {
  note_saved(name);
  std::erase(formed, name);
  behind.push_back({std::string(name), lag, std::move(content)});
}

void note_saved(std::string_view name) {
  std::erase_if(behind, [name](const Behind& b) { return b.name == name; });
  note_in_form(name);
  if (name == records::select_file_name) select_file_there = true;
}

bool in_form(std::string_view name) {
  return std::find(formed.begin(), formed.end(), name) != formed.end();
}

void note_in_form(std::string_view name) {
  if (!in_form(name)) formed.emplace_back(name);
}

void note_counts_changed() { std::erase(formed, records::course_file_name); }

const std::vector<Behind>& files_behind() { return behind; }

bool changes_unsaved() {
  return std::any_of(behind.begin(), behind.end(),
                     [](const Behind& b) { return b.lag == Lag::unsaved; });
}

bool changes_behind() {
  return std::any_of(behind.begin(), behind.end(),
                     [](const Behind& b) { return b.lag != Lag::forgiven; });
}

bool select_file_in_step() {
  return select_file_there && std::none_of(behind.begin(), behind.end(), [](const Behind& b) {
           return b.name == records::select_file_name;
         });
}

}  // namespace resume
