// What the program showed on its screen since the last clear, as the
// terminal got it, so that the screen can be drawn again (after a stop, a
// resize). Only the last kept_bytes count, from the start of a line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

class ScreenRecord {
 public:
  static constexpr std::size_t kept_bytes = 65536;

  // The window was cleared: nothing before counts.
  void clear() { bytes_.clear(); }

  // Adds what was just shown; the record never grows past twice what it
  // keeps.
  void add(std::string_view shown);

  // What a redraw shows: all since the clear, or its last kept_bytes from
  // the start of a line when there is more.
  std::string_view screen() const;

 private:
  std::string bytes_;
};

}  // namespace console
