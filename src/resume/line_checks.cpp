#include "resume/line_checks.h"

#include "platform/gbk_text.h"
#include "records/file_format.h"
#include "resume/fault_texts.h"

namespace resume {

Cells cells_of(std::string_view text) {
  Cells cells;
  for (;;) {
    std::size_t tab = text.find(records::cell_separator);
    if (cells.count < Cells::most) cells.cell[cells.count] = text.substr(0, tab);
    cells.count += 1;
    if (tab == std::string_view::npos) return cells;
    text.remove_prefix(tab + 1);
  }
}

Fault line_fault(std::string_view text) {
  if (text.find('\r') != std::string_view::npos) return faults::lone_cr();
  return std::nullopt;
}

Fault cell_fault(std::string_view cell, std::string_view title, std::size_t width) {
  if (cell.empty()) return faults::empty_cell(title);
  if (Fault fault = faults::word_fault(title, cell)) return fault;
  // Width is in bytes, so conversion to GBK comes first.
  if (cell.size() > width) return faults::too_long_to_load(title, width, cell.size());
  return std::nullopt;
}

std::optional<std::string_view> in_gbk(std::string_view cell, Encoding encoding,
                                       std::string& converted) {
  if (encoding == Encoding::gbk) return cell;
  std::optional<std::string> gbk = gbk_text::from_utf8(cell);
  if (!gbk) return std::nullopt;
  converted = std::move(*gbk);
  // This view is good only while `converted` lives unchanged.
  return std::string_view(converted);
}

}  // namespace resume
