#include "saving/commit.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "saving/commit_record.h"
#include "saving/whole_file.h"

namespace saving {

namespace {

// The record is a few lines; anything larger is no record of the program.
constexpr std::size_t largest_record = 64 * 1024;

// Whether the path is in the working directory, whose entries the
// record's own flush makes last.
bool in_working_directory(const std::string& path) {
  return path.find_first_of("/\\") == std::string::npos;
}

// --- What a file holds, read a block at a time ----------------------------

enum class Look { content, absent, cannot_read };

struct Seen {
  Look look = Look::absent;
  std::uint64_t length = 0;
  std::uint32_t checksum = 0;
};

// Measures and checksums the file at path without holding it whole.
Seen look_at(const std::string& path) {
  files::FileReader reader;
  switch (reader.open(path.c_str(), std::numeric_limits<std::size_t>::max())) {
    case files::Read::read: break;
    case files::Read::missing: return {Look::absent, 0, 0};
    case files::Read::not_regular:
    case files::Read::cannot_read:
    case files::Read::too_large: return {Look::cannot_read, 0, 0};
  }
  Seen seen{Look::content, 0, 0};
  std::vector<char> block(256 * 1024);
  for (;;) {
    files::FileReader::Block b = reader.read_some(block);
    if (b.outcome != files::Read::read) return {Look::cannot_read, 0, 0};
    if (b.bytes == 0) return seen;
    seen.length += b.bytes;
    seen.checksum = checksum_of(std::string_view(block.data(), b.bytes), seen.checksum);
  }
}

// What the record says a file held before the change, from a look at it.
FileState state_before(const Seen& seen) {
  switch (seen.look) {
    case Look::content: return {FileState::Known::content, seen.length, seen.checksum};
    case Look::absent: return {FileState::Known::absent, 0, 0};
    case Look::cannot_read: break;
  }
  return {};
}

bool is_after(const Seen& seen, const CommittedFile& f) {
  return seen.look == Look::content && seen.length == f.length && seen.checksum == f.checksum;
}

bool is_before(const Seen& seen, const CommittedFile& f) {
  switch (f.before.known) {
    case FileState::Known::unknown: return true;
    case FileState::Known::absent: return seen.look == Look::absent;
    case FileState::Known::content:
      return seen.look == Look::content && seen.length == f.before.length &&
          seen.checksum == f.before.checksum;
  }
  return false;
}

Settlement refused(Refusal why, std::string file) {
  return {Settled::refused, why, std::move(file)};
}

// --- Settling --------------------------------------------------------------

// Removes the draft record and the hidden new contents of the names;
// whether there was any. A piece that cannot be removed is harmless: the
// next save writes its file afresh.
bool clear_pieces(std::span<const std::string_view> names) {
  bool any = files::remove_file(commit_record_draft) == files::Removed::removed;
  for (std::string_view name : names) {
    std::string path = files::find_target(std::string(name).c_str()).path;
    if (files::remove_file(files::saving_path(path)) == files::Removed::removed) any = true;
  }
  return any;
}

// Where each name's saves go, links followed (on Windows the file's full
// path), and the name itself: the only paths a record of the program can
// list.
std::vector<std::string> paths_of(std::span<const std::string_view> names) {
  std::vector<std::string> paths;
  for (std::string_view name : names) {
    paths.emplace_back(name);
    paths.push_back(files::find_target(std::string(name).c_str()).path);
  }
  return paths;
}

// Checks every file the record lists before anything is renamed: the
// renames still to make, or why none may be made.
std::optional<Settlement> plan_renames(const std::vector<CommittedFile>& listed,
                                       std::span<const std::string_view> names,
                                       std::vector<const CommittedFile*>& to_rename) {
  const std::vector<std::string> allowed = paths_of(names);
  for (const CommittedFile& f : listed) {
    if (std::find(allowed.begin(), allowed.end(), f.path) == allowed.end())
      return refused(Refusal::foreign_path, f.path);
  }
  for (const CommittedFile& f : listed) {
    const std::string saving = files::saving_path(f.path);
    Seen waiting = look_at(saving);
    if (waiting.look == Look::cannot_read) return refused(Refusal::step_failed, saving);
    Seen target = look_at(f.path);
    if (target.look == Look::cannot_read) return refused(Refusal::step_failed, f.path);
    if (waiting.look == Look::absent) {
      // Renamed before the stop, or moved on since.
      if (!is_after(target, f)) return refused(Refusal::file_moved_on, f.path);
      continue;
    }
    if (!is_after(waiting, f)) return refused(Refusal::file_moved_on, saving);
    if (!is_before(target, f) && !is_after(target, f))
      return refused(Refusal::file_moved_on, f.path);
    to_rename.push_back(&f);
  }
  return std::nullopt;
}

// Carries out a whole record whose every file is as it says: each new
// content waiting beside its file is renamed over it, then the record goes.
Settlement roll_forward(const std::vector<CommittedFile>& listed,
                        std::span<const std::string_view> names) {
  std::vector<const CommittedFile*> to_rename;
  if (std::optional<Settlement> refusal = plan_renames(listed, names, to_rename)) return *refusal;
  for (const CommittedFile* f : to_rename) {
    if (files::move_over(files::saving_path(f->path), f->path) != files::Moved::moved)
      return refused(Refusal::step_failed, f->path);
    if (files::flush_directory(f->path) != files::Flushed::flushed)
      return refused(Refusal::step_failed, f->path);
  }
  if (files::remove_file(commit_record_name) == files::Removed::failed ||
      files::flush_directory(commit_record_name) != files::Flushed::flushed)
    return refused(Refusal::step_failed, commit_record_name);
  return {Settled::rolled_forward, Refusal::none, {}};
}

// --- Committing -------------------------------------------------------------

// One file of a commit, once its target is known.
struct Staged {
  std::string name;  // as the caller named it
  files::Target target;
  std::string saving;          // its new content waits here
  CommittedFile listed;        // the content's length and checksum, for the record
  std::string device_content;  // for a device, written where it stands
};

// The whole of a content, however it is given.
std::string whole_content(const NewContent& f) {
  return f.pieces ? files::whole_of(f.pieces) : std::string(f.content);
}

// The content as pieces, however it is given.
files::ContentPieces pieces_of(const NewContent& f) {
  if (f.pieces) return f.pieces;
  std::string_view content = f.content;
  return [content](const files::PieceSink& put) { put(content); };
}

// Writes a new content into the file at path, measuring and checksumming
// it as it goes.
files::Made write_counted(const std::string& path, const NewContent& f, const files::Target& like,
                          CommittedFile& listed) {
  listed.length = 0;
  listed.checksum = 0;
  const files::ContentPieces pieces = pieces_of(f);
  return files::write_new_file(
      path,
      [&](const files::PieceSink& put) {
        pieces([&](std::string_view piece) {
          listed.length += piece.size();
          listed.checksum = checksum_of(piece, listed.checksum);
          return put(piece);
        });
      },
      like);
}

void remove_all(const std::vector<Staged>& staged) {
  for (const Staged& s : staged)
    if (!s.saving.empty()) (void)files::remove_file(s.saving);
}

// Makes the renames last in each directory the files stand in, once.
void flush_directories(const std::vector<Staged>& staged) {
  bool working_directory_done = false;
  for (const Staged& s : staged) {
    if (in_working_directory(s.target.path)) {
      if (std::exchange(working_directory_done, true)) continue;
    }
    (void)files::flush_directory(s.target.path);
  }
}

// Writes the hidden new content of each file; nothing visible changes.
// Each file's content before the change is measured first, for the record.
std::optional<Committed> stage_all(std::span<const NewContent> files, std::vector<Staged>& staged) {
  for (const NewContent& f : files) {
    Staged s{f.name, files::find_target(f.name), {}, {}, {}};
    switch (s.target.found) {
      case files::Found::missing:
      case files::Found::regular: break;
      case files::Found::device:
        s.device_content = whole_content(f);
        staged.push_back(std::move(s));
        continue;
      case files::Found::dangling:
      case files::Found::cannot_open: remove_all(staged); return Committed::cannot_open;
    }
    s.saving = files::saving_path(s.target.path);
    s.listed.path = s.target.path;
    s.listed.before = state_before(look_at(s.target.path));
    files::Made made = write_counted(s.saving, f, s.target, s.listed);
    if (made != files::Made::made) {
      remove_all(staged);
      return made == files::Made::not_made ? Committed::cannot_open : Committed::write_failed;
    }
    staged.push_back(std::move(s));
  }
  return std::nullopt;
}

// Writes the record beside its name, then renames it into place: from the
// flush after the rename on, the change counts as made.
bool make_record_count(const std::vector<Staged>& staged) {
  std::vector<CommittedFile> listed;
  for (const Staged& s : staged) {
    if (s.saving.empty()) continue;
    listed.push_back(s.listed);
    if (!in_working_directory(s.target.path)) (void)files::flush_directory(s.target.path);
  }
  std::optional<std::string> record = record_bytes(listed);
  if (!record) return false;
  if (files::write_new_file(commit_record_draft, *record, files::Target{}) != files::Made::made)
    return false;
  if (files::move_over(commit_record_draft, commit_record_name) != files::Moved::moved) {
    (void)files::remove_file(commit_record_draft);
    return false;
  }
  (void)files::flush_directory(commit_record_name);
  return true;
}

// A single file's content, whole, for the save of one file.
files::Saved replace_alone(const NewContent& f) {
  return replace(f.name, pieces_of(f), InPlace::refused);
}

}  // namespace

// Settles the record these commits left, if any, under the names of the
// commit that left it.
bool Committer::settle_left() {
  if (!left_.left) return true;
  std::vector<std::string_view> names(left_.names.begin(), left_.names.end());
  if (settle(names).outcome == Settled::refused) return false;
  left_ = {};
  return true;
}

Committed Committer::commit(std::span<const NewContent> files) {
  if (!settle_left()) return Committed::write_failed;
  if (files.size() == 1) {
    switch (replace_alone(files[0])) {
      case files::Saved::saved: return Committed::saved;
      case files::Saved::cannot_open: return Committed::cannot_open;
      case files::Saved::write_failed: return Committed::write_failed;
    }
  }

  std::vector<Staged> staged;
  if (std::optional<Committed> failed = stage_all(files, staged)) return *failed;
  if (!make_record_count(staged)) {
    remove_all(staged);
    return Committed::write_failed;
  }

  RecordLeft left{true, {}, {}};
  for (const Staged& s : staged) {
    left.names.push_back(s.name);
    if (s.saving.empty()) {
      (void)files::rewrite_in_place(s.target.path, s.device_content);
    } else if (files::move_over(s.saving, s.target.path) != files::Moved::moved) {
      left.waiting.push_back(s.name);
    }
  }
  flush_directories(staged);
  if (!left.waiting.empty() || files::remove_file(commit_record_name) == files::Removed::failed) {
    left_ = std::move(left);
    return Committed::renames_pending;
  }
  return Committed::saved;
}

Settlement settle(std::span<const std::string_view> names) {
  if (files::working_directory_search() == files::Search::not_searchable)
    return {Settled::cannot_look, Refusal::none, {}};
  files::WholeFile record = files::read_whole(commit_record_name, largest_record);
  Settlement settled;
  switch (record.outcome) {
    case files::Read::missing: break;
    case files::Read::not_regular:
    case files::Read::cannot_read: return refused(Refusal::unreadable_record, commit_record_name);
    case files::Read::too_large: return refused(Refusal::damaged_record, commit_record_name);
    case files::Read::read: {
      // Renamed into place only after its flush, a record is whole unless
      // something damaged it, and then which files to keep is unknown.
      std::optional<std::vector<CommittedFile>> listed = parse_record(record.bytes);
      if (!listed) return refused(Refusal::damaged_record, commit_record_name);
      settled = roll_forward(*listed, names);
      if (settled.outcome == Settled::refused) return settled;
      break;
    }
  }
  if (clear_pieces(names) && settled.outcome == Settled::nothing_pending)
    settled.outcome = Settled::cleared;
  return settled;
}

}  // namespace saving
