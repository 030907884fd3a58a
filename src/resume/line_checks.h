// The checks of one line of a saved file, and of its cells, that the
// loader makes of every kind of record. They read only the line's bytes,
// so any thread may make them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "records/file_format.h"

namespace resume {

// A line that breaks a rule: its number and what is wrong.
struct LineFault {
  int line;
  std::string message;
};

// What is wrong with a line, or nothing when it is sound.
using Fault = std::optional<std::string>;

// How a file's values are written: as the program writes them, or as an
// editor that saved the file in UTF-8 left them.
enum class Encoding { gbk, utf8 };

// The cells of a line, split at its tabs; no line the program writes has
// more than the file format's widest line, so a line with more is only
// counted.
struct Cells {
  static constexpr std::size_t most = records::most_cells;
  std::array<std::string_view, most> cell;
  std::size_t count = 0;

  std::string_view operator[](std::size_t k) const { return cell[k]; }
};

Cells cells_of(std::string_view text);

// A CR that does not end a line makes no line that the program writes,
// whichever file it is in.
Fault line_fault(std::string_view text);

// Checks a GBK cell as a text column of that title and width takes it.
Fault cell_fault(std::string_view cell, std::string_view title, std::size_t width);

// The cell in GBK: itself in a GBK file; in a UTF-8 file turned into GBK
// in `converted`, or nothing when it is no UTF-8 or GBK cannot hold it.
std::optional<std::string_view> in_gbk(std::string_view cell, Encoding encoding,
                                       std::string& converted);

}  // namespace resume
