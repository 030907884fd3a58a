/*
 * Text is appended to one string, which is cut back to what screen() returns only when an append
 * would take it past 131072 bytes.
 */
#include "platform/screen_record.h"

namespace console {

void ScreenRecord::add(std::string_view shown) {
  if (bytes_.size() + shown.size() > 2 * kept_bytes) {
    std::string_view all = screen();
    // Copied because all points into bytes_, which the swap replaces.
    std::string kept(all);
    kept.append(shown);
    bytes_.swap(kept);
    // Reached only when shown alone exceeds 65536 bytes, as kept began with at most that many.
    if (bytes_.size() > 2 * kept_bytes) bytes_.erase(0, bytes_.size() - kept_bytes);
    return;
  }
  bytes_.append(shown);
}

std::string_view ScreenRecord::screen() const {
  std::string_view all = bytes_;
  if (all.size() <= kept_bytes) return all;
  std::string_view tail = all.substr(all.size() - kept_bytes);
  // Whole lines only, unless the tail holds no line break at all.
  if (all[all.size() - kept_bytes - 1] == '\n') return tail;
  std::size_t line_break = tail.find('\n');
  return line_break == std::string_view::npos ? tail : tail.substr(line_break + 1);
}

}  // namespace console
