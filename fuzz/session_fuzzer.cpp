// Any bytes typed into a whole session: the run must end, never crash, and
// leave the tables and export files sound.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/installed.h"
#include "console/screen_ops.h"
#include "script_console.h"
#include "invariants.h"
#include "app/runner.h"
#include "records/tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool in_own_directory = [] {
    char templ[] = "/tmp/course-select-fuzz-XXXXXX";
    return mkdtemp(templ) != nullptr && chdir(templ) == 0;
  }();
  if (!in_own_directory) std::abort();
  // The literals must be GBK, or the fuzzer would test another program.
  static const bool gbk_literals = std::string_view("学号") == "\xd1\xa7\xba\xc5" &&
                                   console::banner.size() == 82;
  if (!gbk_literals) std::abort();

  records::reset_tables();
  std::remove("student.txt");
  std::remove("course.txt");
  console::ScriptConsole script(std::string_view(reinterpret_cast<const char*>(data), size));
  console::use(script);
  app::run_screens(screens::Screen::home);

  std::vector<std::string> broken = testing_support::broken_invariants();
  if (!broken.empty()) {
    std::fprintf(stderr, "broken: %s\n", broken.front().c_str());
    std::abort();
  }
  return 0;
}
