#include "resume/kept_files.h"

#include <algorithm>

#include "platform/file_system.h"
#include "records/file_format.h"

namespace resume {

namespace {

// A missing file reads as missing whatever the limit; any other as
// something.
bool is_there(std::string_view name) {
  return files::read_whole(std::string(name).c_str(), 0).outcome != files::Read::missing;
}

}  // namespace

KeptFiles::KeptFiles() : select_file_there_(is_there(records::select_file_name)) {}

void KeptFiles::note_behind(std::string_view name, Lag lag, files::ContentPieces content) {
  note_saved(name);
  std::erase(formed_, name);
  behind_.push_back({std::string(name), lag, std::move(content)});
}

void KeptFiles::note_saved(std::string_view name) {
  std::erase_if(behind_, [name](const Behind& b) { return b.name == name; });
  note_in_form(name);
  if (name == records::select_file_name) select_file_there_ = true;
}

bool KeptFiles::is_behind(std::string_view name) const {
  return std::any_of(behind_.begin(), behind_.end(),
                     [name](const Behind& b) { return b.name == name; });
}

bool KeptFiles::in_form(std::string_view name) const {
  return std::find(formed_.begin(), formed_.end(), name) != formed_.end();
}

void KeptFiles::note_in_form(std::string_view name) {
  if (!in_form(name)) formed_.emplace_back(name);
}

void KeptFiles::note_counts_changed() { std::erase(formed_, records::course_file_name); }

bool KeptFiles::changes_unsaved() const {
  return std::any_of(behind_.begin(), behind_.end(),
                     [](const Behind& b) { return b.lag == Lag::unsaved; });
}

bool KeptFiles::changes_behind() const {
  return std::any_of(behind_.begin(), behind_.end(),
                     [](const Behind& b) { return b.lag != Lag::forgiven; });
}

bool KeptFiles::select_file_in_step() const {
  return select_file_there_ && !is_behind(records::select_file_name);
}

}  // namespace resume
