#include "saving/commit.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "saving/commit_record.h"
#include "saving/whole_file.h"

namespace saving {

namespace {

// A record of this run is waiting for a rename: the next commit completes
// it first.
bool record_left = false;

// The record is a few lines; anything larger is no record of the program.
constexpr std::size_t largest_record = 64 * 1024;

// Whether the path is in the working directory, whose entries the
// record's own flush makes last.
bool in_working_directory(const std::string& path) {
  return path.find_first_of("/\\") == std::string::npos;
}

// One file of a commit, once its target is known.
struct Staged {
  files::Target target;
  std::string saving;          // its new content waits here
  CommittedFile listed;        // the content's length and checksum, for the record
  std::string device_content;  // for a device, written where it stands
};

// The whole of a content, however it is given.
std::string whole_content(const NewContent& f) {
  return f.pieces ? files::whole_of(f.pieces) : std::string(f.content);
}

// Writes a new content into the file at path, measuring and checksumming
// it as it goes.
files::Made write_counted(const std::string& path, const NewContent& f, const files::Target& like,
                          CommittedFile& listed) {
  listed = {like.path, 0, 0};
  auto count = [&](std::string_view piece) {
    listed.length += piece.size();
    listed.checksum = checksum_of(piece, listed.checksum);
  };
  if (!f.pieces) {
    count(f.content);
    return files::write_new_file(path, f.content, like);
  }
  return files::write_new_file(
      path,
      [&](const files::PieceSink& put) {
        f.pieces([&](std::string_view piece) {
          count(piece);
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
    files::flush_directory(s.target.path);
  }
}

// Carries out a whole record: every new content that waits beside its
// file is renamed over it, then the record goes.
Settled roll_forward(const std::vector<CommittedFile>& listed) {
  for (const CommittedFile& f : listed) {
    std::string saving = files::saving_path(f.path);
    files::WholeFile waiting = files::read_whole(saving.c_str(), f.length);
    if (waiting.outcome != files::Read::read) continue;  // renamed before the stop
    if (!holds(f, waiting.bytes)) {
      (void)files::remove_file(saving);
      continue;
    }
    if (files::move_over(saving, f.path) != files::Moved::moved) return Settled::failed;
    files::flush_directory(f.path);
  }
  if (files::remove_file(commit_record_name) == files::Removed::failed) return Settled::failed;
  return Settled::rolled_forward;
}

// Removes the draft record and the hidden new contents of the names;
// whether there was any.
bool clear_pieces(std::span<const std::string_view> names) {
  bool any = files::remove_file(commit_record_draft) == files::Removed::removed;
  for (std::string_view name : names)
    if (files::remove_file(files::saving_path(std::string(name))) == files::Removed::removed)
      any = true;
  return any;
}

// Writes the hidden new content of each file; nothing visible changes.
std::optional<Committed> stage_all(std::span<const NewContent> files, std::vector<Staged>& staged) {
  for (const NewContent& f : files) {
    Staged s{files::find_target(f.name), {}, {}, {}};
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
    if (!in_working_directory(s.target.path)) files::flush_directory(s.target.path);
  }
  std::optional<std::string> record = record_bytes(listed);
  if (!record) return false;
  if (files::write_new_file(commit_record_draft, *record, files::Target{}) != files::Made::made)
    return false;
  if (files::move_over(commit_record_draft, commit_record_name) != files::Moved::moved) {
    (void)files::remove_file(commit_record_draft);
    return false;
  }
  files::flush_directory(commit_record_name);
  return true;
}

// Settles a record this run left, with the names of `files` as the pieces.
bool settle_left(std::span<const NewContent> files) {
  if (!record_left) return true;
  std::vector<std::string_view> names;
  for (const NewContent& f : files) names.push_back(f.name);
  if (settle(names) == Settled::failed) return false;
  record_left = false;
  return true;
}

}  // namespace

Committed commit(std::span<const NewContent> files) {
  if (!settle_left(files)) return Committed::write_failed;
  if (files.size() == 1) {
    std::string collected;
    const std::string_view content =
        files[0].pieces ? std::string_view(collected = whole_content(files[0])) : files[0].content;
    switch (replace(files[0].name, content, InPlace::refused)) {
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

  bool pending = false;
  for (const Staged& s : staged) {
    if (s.saving.empty()) {
      (void)files::rewrite_in_place(s.target.path, s.device_content);
    } else if (files::move_over(s.saving, s.target.path) != files::Moved::moved) {
      pending = true;
    }
  }
  flush_directories(staged);
  if (pending || files::remove_file(commit_record_name) == files::Removed::failed) {
    record_left = true;
    return Committed::renames_pending;
  }
  return Committed::saved;
}

Settled settle(std::span<const std::string_view> names) {
  files::WholeFile record = files::read_whole(commit_record_name, largest_record);
  Settled settled = Settled::nothing_pending;
  if (record.outcome != files::Read::missing) {
    std::optional<std::vector<CommittedFile>> listed = parse_record(record.bytes);
    if (record.outcome == files::Read::read && listed) {
      settled = roll_forward(*listed);
      if (settled == Settled::failed) return settled;
    } else {
      // Never whole: its rename came after its flush, so it is no record
      // of a change that counted.
      if (files::remove_file(commit_record_name) == files::Removed::failed) return Settled::failed;
      settled = Settled::cleared;
    }
    files::flush_directory(commit_record_name);
  }
  if (clear_pieces(names) && settled == Settled::nothing_pending) settled = Settled::cleared;
  return settled;
}

}  // namespace saving
