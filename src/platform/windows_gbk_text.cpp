#include <windows.h>

#include "platform/gbk_text.h"

#include <string>
#include <string_view>

namespace gbk_text {

namespace {

constexpr UINT gbk_code_page = 936;

// Code page 936 maps GBK's user-defined areas to the private use area of
// Unicode, which no font shows and the POSIX converter does not map: they
// are no characters here either, so that a file reads the same everywhere.
bool private_use(wchar_t unit) { return unit >= 0xE000 && unit <= 0xF8FF; }

bool any_private_use(std::wstring_view wide) {
  for (wchar_t unit : wide)
    if (private_use(unit)) return true;
  return false;
}

}  // namespace

bool maps_whole(std::string_view gbk) {
  if (gbk.empty()) return true;
  const int size = static_cast<int>(gbk.size());
  int units =
      MultiByteToWideChar(gbk_code_page, MB_ERR_INVALID_CHARS, gbk.data(), size, nullptr, 0);
  if (units <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(gbk_code_page, MB_ERR_INVALID_CHARS, gbk.data(), size, wide.data(), units);
  return !any_private_use(wide);
}

std::optional<std::string> from_utf8(std::string_view utf8) {
  if (utf8.empty()) return std::string();
  const int size = static_cast<int>(utf8.size());
  int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), units);
  if (any_private_use(wide)) return std::nullopt;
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
