// The save of one whole file, all or nothing: the new content goes to a
// hidden file beside the target, is flushed to the disk and renamed over
// it, so that whenever the program stops the file holds its old content or
// the new one.
#pragma once

#include <string_view>

#include "platform/file_system.h"

namespace saving {

// Whether a save may rewrite the file where it stands when no file can be
// made beside it (a directory that may not be written, a sticky directory
// where the file is another user's). A resumed run never does: a kill
// during such a rewrite would leave a part of the file.
enum class InPlace { allowed, refused };

// Replaces the whole content of the file `name`. A symbolic link stays a
// link and the file it leads to is replaced; the file keeps its
// permissions. A character device is written as it stands.
// cannot_open: there is a file that may not be written, or no file can be
// made (and in_place refuses the fallback). write_failed: the new content
// could not be written whole; the old file is then as it was wherever the
// rename was possible.
// The content may come in pieces, written as they are made; only a rewrite
// in place holds it whole.
files::Saved replace(const char* name, const files::ContentPieces& content, InPlace in_place);

inline files::Saved replace(const char* name, std::string_view content, InPlace in_place) {
  return replace(
      name, [content](const files::PieceSink& put) { put(content); }, in_place);
}

}  // namespace saving
