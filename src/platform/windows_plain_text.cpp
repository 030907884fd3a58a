#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/plain_text.h"

namespace console {

namespace {

constexpr UINT gbk_code_page = 936;

std::wstring gbk_to_wide(std::string_view gbk) {
  // MultiByteToWideChar fails on a length of zero, so empty text returns before it.
  if (gbk.empty()) return {};
  int n =
      MultiByteToWideChar(gbk_code_page, 0, gbk.data(), static_cast<int>(gbk.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(gbk_code_page, 0, gbk.data(), static_cast<int>(gbk.size()), wide.data(), n);
  return wide;
}

// A console window shows UTF-16 right whatever its code page.
Written to_window(HANDLE h, std::string_view gbk) {
  std::wstring wide = gbk_to_wide(gbk);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD n = 0;
    // One call may take only part of the text; zero units taken counts as failure, or the loop
    // might never end.
    if (!WriteConsoleW(h, rest.data(), static_cast<DWORD>(rest.size()), &n, nullptr) || n == 0)
      return Written::failed;
    rest.remove_prefix(n);
  }
  return Written::all;
}

// A file or a pipe gets the GBK bytes unchanged.
Written to_handle(HANDLE h, std::string_view gbk) {
  while (!gbk.empty()) {
    DWORD n = 0;
    if (!WriteFile(h, gbk.data(), static_cast<DWORD>(gbk.size()), &n, nullptr) || n == 0)
      return Written::failed;
    gbk.remove_prefix(n);
  }
  return Written::all;
}

}  // namespace

Written write_text(Stream to, std::string_view gbk) {
  HANDLE h = GetStdHandle(to == Stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return Written::failed;
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, so its success, not the mode, tells a window
  // from a redirected stream.
  return GetConsoleMode(h, &mode) ? to_window(h, gbk) : to_handle(h, gbk);
}

bool redraws_in_place(Stream to) {
  HANDLE h = GetStdHandle(to == Stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  const char* term = std::getenv("TERM");
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) && term != nullptr &&
      *term != '\0' && std::string_view(term) != "dumb";
}

}  // namespace console
