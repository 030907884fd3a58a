// A file's content cut into its lines. The program ends every line with
// CR LF; a file edited by hand may end them with LF alone, or leave the
// last line without an end, and still means the same.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace resume {

// One line, its line end taken off; numbered from 1.
struct Line {
  int number;
  std::string_view text;
  bool own_end;  // it ended with CR LF, as the program ends its lines
};

// Cuts content that comes in blocks into lines, each byte looked at once:
// each line ends at an LF, and a CR right before the LF belongs to the line
// end. Any other CR stays in its line. Content without bytes has no lines.
// A line within one block is given as it lies there; only a line cut by a
// block's end is put together in a buffer of its own.
class LineSplitter {
 public:
  // Gives `take` every line that the block ends, while it answers true;
  // false once it has answered false.
  template <class Take>
  bool feed(std::string_view block, Take& take) {
    for (std::size_t lf = block.find('\n'); lf != std::string_view::npos; lf = block.find('\n')) {
      std::string_view text = block.substr(0, lf);
      block.remove_prefix(lf + 1);
      if (!carry_.empty()) {
        carry_ += text;
        text = carry_;
      }
      bool go_on = give(text, true, take);
      carry_.clear();
      if (!go_on) return false;
    }
    carry_ += block;
    return true;
  }

  // The last line when no LF ends it.
  template <class Take>
  bool finish(Take& take) {
    if (carry_.empty()) return true;
    return give(carry_, false, take);
  }

 private:
  template <class Take>
  bool give(std::string_view text, bool ended, Take& take) {
    bool own_end = ended && text.ends_with('\r');
    if (own_end) text.remove_suffix(1);
    return take(Line{++number_, text, own_end});
  }

  std::string carry_;  // the start of a line that a block's end cut
  int number_ = 0;
};

}  // namespace resume
