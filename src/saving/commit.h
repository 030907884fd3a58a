// A change to several files made in one step. Each new content is written
// and flushed beside its file; then the commit record (commit_record.h) is
// written, flushed and renamed into place, which is the moment the change
// counts as made; then the new files are renamed over the old ones and the
// record is removed. A start settles what a killed run left: a whole
// record is carried out, the pieces of an unfinished commit are removed.
#pragma once

#include <span>
#include <string_view>

#include "platform/file_system.h"

namespace saving {

// A file of a change and its new content: whole, or made piece by piece
// as it is written when `pieces` is set.
struct NewContent {
  const char* name;
  std::string_view content;
  files::ContentPieces pieces = {};
};

enum class Committed {
  saved,            // every file holds its new content
  cannot_open,      // nothing changed: a file may not be written, or none can be made beside it
  write_failed,     // nothing changed: a new content or the record did not go in whole
  renames_pending,  // the change counts as made, but a file could not take its new content
                    // yet: the record stays, and the next start or commit completes it
};

// Commits the files' new contents whole. One file alone is replaced as
// whole_file.h does, with no record and no rewrite in place.
Committed commit(std::span<const NewContent> files);

enum class Settled {
  nothing_pending,  // no record, no piece of one
  rolled_forward,   // a whole record was carried out
  cleared,          // what an unfinished commit left was removed
  failed,           // a record is there that could not be carried out or removed
};

// Settles what an earlier run left, before anything reads or writes the
// files: `names` are the files a commit may replace, whose hidden new
// contents an unfinished commit may have left.
Settled settle(std::span<const std::string_view> names);

}  // namespace saving
