#include <windows.h>

#include "platform/gbk_text.h"

namespace gbk_text {

namespace {

constexpr UINT gbk_code_page = 936;

}  // namespace

bool maps_whole(std::string_view gbk) {
  if (gbk.empty()) return true;
  return MultiByteToWideChar(gbk_code_page, MB_ERR_INVALID_CHARS, gbk.data(),
                             static_cast<int>(gbk.size()), nullptr, 0) > 0;
}

std::optional<std::string> from_utf8(std::string_view utf8) {
  if (utf8.empty()) return std::string();
  const int size = static_cast<int>(utf8.size());
  int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), units);
  BOOL used_default = FALSE;
  int n = WideCharToMultiByte(gbk_code_page, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr, 0,
                              nullptr, &used_default);
  if (n <= 0 || used_default) return std::nullopt;
  std::string gbk(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(gbk_code_page, WC_NO_BEST_FIT_CHARS, wide.data(), units, gbk.data(), n,
                      nullptr, &used_default);
  if (used_default) return std::nullopt;
  return gbk;
}

}  // namespace gbk_text
