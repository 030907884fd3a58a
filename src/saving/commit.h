// A change to several files made in one step. Each new content is written
// and flushed beside its file; then the commit record (commit_record.h) is
// written, flushed and renamed into place, which is the moment the change
// counts as made; then the new files are renamed over the old ones and the
// record is removed. A start settles what a stopped run left: a record is
// carried out only when every file it lists is as the record says, either
// still as before the change with its new content waiting beside it, or
// already renamed; anything else leaves every file as it is and refuses.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The commits of one run, and the record the last of them left when a
// rename failed after the record counted: the next commit settles it
// first. A run that commits makes one and keeps it to its end.
class Committer {
 public:
  // Commits the files' new contents whole. One file alone is replaced as
  // whole_file.h does, with no record and no rewrite in place. A record an
  // earlier commit left is settled first; when that cannot be done,
  // nothing is written (write_failed).
  Committed commit(std::span<const NewContent> files);

  // The names of the files whose new content the record still holds
  // (their renames failed): empty when no record of these commits is left.
  const std::vector<std::string>& names_held_by_record() const { return left_.waiting; }

 private:
  // A record is waiting to be settled: the names its commit was given, and
  // those whose new content still waits beside them.
  struct RecordLeft {
    bool left = false;
    std::vector<std::string> names;    // every file of that commit
    std::vector<std::string> waiting;  // those not renamed yet
  };

  bool settle_left();

  RecordLeft left_;
};

enum class Settled {
  nothing_pending,  // no record, no piece of one
  rolled_forward,   // a whole record was carried out
  cleared,          // what an unfinished commit left was removed
  cannot_look,      // the directory may not be searched: whether a record is there is unknown
  refused,          // a record is there that must not or could not be carried out
};

// Why a record was refused; the file it names is in Settlement::file.
enum class Refusal {
  none,
  unreadable_record,  // the record is there but cannot be read
  damaged_record,     // it is not whole, or not a record at all
  foreign_path,       // it names a file that no save of the program writes
  file_moved_on,      // a file is neither as before the change nor as after it
  step_failed,        // reading, renaming, removing or flushing failed on the way
};

struct Settlement {
  Settled outcome = Settled::nothing_pending;
  Refusal refusal = Refusal::none;
  std::string file;  // with refused: the file the refusal is about
};

// Settles what an earlier run left, before anything reads or writes the
// files: `names` are the files a commit may replace (links are followed to
// the files they lead to), whose hidden new contents an unfinished commit
// may have left. A refusal changes nothing but the renames the record had
// already counted, which a later start finishes.
Settlement settle(std::span<const std::string_view> names);

}  // namespace saving
