#include <windows.h>

#include <shellapi.h>

#include <string_view>

#include "platform/arguments.h"

namespace console {

namespace {

constexpr UINT gbk_code_page = 936;

std::string wide_to_gbk(std::wstring_view wide) {
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(gbk_code_page, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                              0, "?", nullptr);
  std::string gbk(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(gbk_code_page, 0, wide.data(), static_cast<int>(wide.size()), gbk.data(), n,
                      "?", nullptr);
  return gbk;
}

}  // namespace

// argc and argv hold the arguments in the ANSI code page, which may lack
// the characters typed; the UTF-16 command line has them all.
std::vector<std::string> gbk_arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (!wide) {  // out of memory: the ANSI arguments are better than none
    for (int k = 1; k < argc; ++k) arguments.emplace_back(argv[k]);
    return arguments;
  }
  for (int k = 1; k < count; ++k) arguments.push_back(wide_to_gbk(wide[k]));
  LocalFree(wide);
  return arguments;
}

}  // namespace console
