#include "saving/whole_file.h"

namespace saving {

namespace {

files::Saved in_place_or_refused(const std::string& path, const files::ContentPieces& content,
                                 InPlace in_place) {
  if (in_place == InPlace::refused) return files::Saved::cannot_open;
  return files::rewrite_in_place(path, files::whole_of(content));
}

}  // namespace

files::Saved replace(const char* name, const files::ContentPieces& content, InPlace in_place) {
  files::Target target = files::find_target(name);
  switch (target.found) {
    case files::Found::missing:
    case files::Found::regular: break;
    // Writing through a link that leads nowhere creates its file, as a
    // rewrite always did.
    case files::Found::dangling: return in_place_or_refused(target.path, content, in_place);
    case files::Found::device:
      return files::rewrite_in_place(target.path, files::whole_of(content));
    case files::Found::cannot_open: return files::Saved::cannot_open;
  }

  std::string saving = files::saving_path(target.path);
  switch (files::write_new_file(saving, content, target)) {
    case files::Made::made: break;
    case files::Made::not_made: return in_place_or_refused(target.path, content, in_place);
    case files::Made::write_failed: return files::Saved::write_failed;
  }
  if (files::move_over(saving, target.path) != files::Moved::moved) {
    // Seen in a sticky directory, where the old file belongs to another
    // user: the file may still be written where it is.
    (void)files::remove_file(saving);
    if (in_place == InPlace::refused) return files::Saved::write_failed;
    return files::rewrite_in_place(target.path, files::whole_of(content));
  }
  (void)files::flush_directory(target.path);
  return files::Saved::saved;
}

}  // namespace saving
