/*
 * Cuts content held whole in memory into numbered lines, whose views point into it, so it must
 * outlive them.
 */
#include "resume/file_lines.h"

#include <cstddef>

namespace resume {

std::vector<Line> lines_of(std::string_view content) {
  std::vector<Line> lines;
  int number = 0;
  while (!content.empty()) {
    std::size_t lf = content.find('\n');
    // Without an LF, lf is npos and substr takes all the rest.
    std::string_view text = content.substr(0, lf);
    content.remove_prefix(lf == std::string_view::npos ? content.size() : lf + 1);
    if (lf != std::string_view::npos && text.ends_with('\r')) text.remove_suffix(1);
    lines.push_back({++number, text});
  }
  return lines;
}

}  // namespace resume
