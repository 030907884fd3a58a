// A file's content cut into its lines. The program ends every line with
// CR LF; a file edited by hand may end them with LF alone, or leave the
// last line without an end, and still means the same.
#pragma once

#include <cstddef>
#include <string_view>

namespace resume {

// One line, its line end taken off; numbered from 1.
struct Line {
  int number;
  std::string_view text;
  bool own_end;  // it ended with CR LF, as the program ends its lines
};

// Gives `take` the lines of the content one after another, each byte
// looked at once, while it answers true: each line ends at an LF, and a
// CR right before the LF belongs to the line end. Any other CR stays in
// its line. Content without bytes has no lines.
template <class Take>
void for_each_line(std::string_view content, Take take) {
  int number = 0;
  while (!content.empty()) {
    std::size_t lf = content.find('\n');
    std::string_view text = content.substr(0, lf);
    content.remove_prefix(lf == std::string_view::npos ? content.size() : lf + 1);
    bool own_end = false;
    if (lf != std::string_view::npos && text.ends_with('\r')) {
      text.remove_suffix(1);
      own_end = true;
    }
    if (!take(Line{++number, text, own_end})) return;
  }
}

}  // namespace resume
