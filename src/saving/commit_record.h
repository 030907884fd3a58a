// The commit record: the small file that makes a change to several files
// one step. It lists each file the change replaces, with the length and
// the checksum of its new content and of the content it held before, and
// ends with a checksum of all that stands before, so that a start can tell
// a whole record from a damaged one:
//
//   course-select commit 2\n
//   <length>\t<checksum>\t<length before>\t<checksum before>\t<path>\n   (one line per file)
//   end\t<checksum of every byte above, 8 hex digits>\n
//
// Checksums are 8 hex digits of checksum.h's CRC-32C. A file that was not
// there before has "-" for both of its before fields; one whose old content
// could not be read, "?". A record of version 1, written by earlier
// releases, has no before fields:
//
//   course-select commit 1\n
//   <length>\t<checksum>\t<path>\n
//   end\t<checksum>\n
//
// The before state lets a start tell a record still to be carried out
// from one that newer files have left behind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "saving/checksum.h"

namespace saving {

// The name of the record in the working directory, and of the file it is
// written to before its rename makes it count.
inline constexpr const char* commit_record_name = ".course-select.commit";
inline constexpr const char* commit_record_draft = ".course-select.commit.saving";

// What a file held at some moment, as far as a record tells.
struct FileState {
  enum class Known {
    content,  // length and checksum are the content's
    absent,   // there was no file
    unknown,  // it could not be read, or the record does not say (version 1)
  };
  Known known = Known::unknown;
  std::uint64_t length = 0;
  std::uint32_t checksum = 0;

  bool operator==(const FileState&) const = default;
};

// One file of a commit: where it goes, what its new content is like and
// what it held before.
struct CommittedFile {
  std::string path;
  std::uint64_t length = 0;
  std::uint32_t checksum = 0;
  FileState before;

  bool operator==(const CommittedFile&) const = default;
};

// What a file with this content looks like in a record (with no before
// state).
CommittedFile committed(std::string path, std::string_view content);

// Whether the bytes are the content the record line stands for.
bool holds(const CommittedFile& file, std::string_view bytes);

// The record's bytes (version 2). A path with a line end or a tab cannot
// be listed: nullopt.
std::optional<std::string> record_bytes(const std::vector<CommittedFile>& files);

// The files of a whole record of either version; nullopt for bytes that
// are not one.
std::optional<std::vector<CommittedFile>> parse_record(std::string_view bytes);

}  // namespace saving
