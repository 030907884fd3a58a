// A file's content cut into its lines. The program ends every line with
// CR LF; a file edited by hand may end them with LF alone, or leave the
// last line without an end, and still means the same.
#pragma once

#include <string_view>
#include <vector>

namespace resume {

// One line, its line end taken off; numbered from 1.
struct Line {
  int number;
  std::string_view text;
};

// The lines of the content: each ends at an LF, and a CR right before the
// LF belongs to the line end. Any other CR stays in its line. Content
// without bytes has no lines.
std::vector<Line> lines_of(std::string_view content);

}  // namespace resume
