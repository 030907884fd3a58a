// The commit record: the small file that makes a change to several files
// one step. It lists each file the change replaces, with the length and
// the checksum of its new content, and ends with a checksum of all that
// stands before, so that a start can tell a whole record from a damaged
// one:
//
//   course-select commit 1\n
//   <length>\t<checksum, 8 hex digits>\t<path>\n   (one line per file)
//   end\t<checksum of every byte above, 8 hex digits>\n
//
// The checksum is checksum.h's.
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

// One file of a commit: where it goes and what its new content is like.
struct CommittedFile {
  std::string path;
  std::uint64_t length = 0;
  std::uint32_t checksum = 0;

  bool operator==(const CommittedFile&) const = default;
};

// What a file with this content looks like in a record.
CommittedFile committed(std::string path, std::string_view content);

// Whether the bytes are the content the record line stands for.
bool holds(const CommittedFile& file, std::string_view bytes);

// The record's bytes. A path with a line end or a tab cannot be listed:
// nullopt.
std::optional<std::string> record_bytes(const std::vector<CommittedFile>& files);

// The files of a whole record; nullopt for bytes that are not one.
std::optional<std::vector<CommittedFile>> parse_record(std::string_view bytes);

}  // namespace saving
