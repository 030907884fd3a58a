// Input read from a pipe or file in blocks, handed out a line at a time.
#pragma once

#include <string>
#include <string_view>

namespace console {

class LineBuffer {
 public:
  void append(std::string_view bytes) { bytes_.append(bytes); }
  bool empty() const { return bytes_.empty(); }

  // The next line with its line break, calling more() to read on while no
  // line is complete; once more() has nothing, what is left makes the last
  // line. False when nothing is left.
  template <class More>
  bool next(std::string& line, More&& more) {
    for (;;) {
      std::size_t end = bytes_.find('\n');
      if (end != std::string::npos) {
        line = bytes_.substr(0, end + 1);
        bytes_.erase(0, end + 1);
        return true;
      }
      if (!more()) break;
    }
    if (bytes_.empty()) return false;
    line = std::move(bytes_);
    bytes_.clear();
    return true;
  }

 private:
  std::string bytes_;  // read but not handed out yet
};

}  // namespace console
