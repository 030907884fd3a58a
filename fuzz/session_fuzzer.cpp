// Any bytes typed into a whole session: the run must end, never crash, and
// every screen must hand over tables and export files that keep their
// rules; the runner calls back after each screen, and the first screen
// that leaves a rule broken stops the fuzzer with that rule and its name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/runner.h"
#include "console/installed.h"
#include "console/screen_ops.h"
#include "invariants.h"
#include "records/tables.h"
#include "script_console.h"
#include "store/plain_files_store.h"
#include "test_tables.h"
#include "work_directory.h"

namespace {

using screens::Screen;

const char* name_of(Screen s) {
  switch (s) {
    case Screen::home: return "home";
    case Screen::stu_operate: return "stu_operate";
    case Screen::cou_operate: return "cou_operate";
    case Screen::choose: return "choose";
    case Screen::statistic: return "statistic";
    case Screen::input_stu: return "input_stu";
    case Screen::search_stu: return "search_stu";
    case Screen::search_stu_id: return "search_stu_id";
    case Screen::search_stu_name: return "search_stu_name";
    case Screen::show_stu: return "show_stu";
    case Screen::edit_stu: return "edit_stu";
    case Screen::delete_stu: return "delete_stu";
    case Screen::input_cou: return "input_cou";
    case Screen::search_cou: return "search_cou";
    case Screen::search_cou_id: return "search_cou_id";
    case Screen::search_cou_name: return "search_cou_name";
    case Screen::show_cou: return "show_cou";
    case Screen::edit_cou: return "edit_cou";
    case Screen::delete_cou: return "delete_cou";
    case Screen::end_of_run: return "end_of_run";
  }
  return "?";
}

Screen running = Screen::home;  // the screen the runner started last
int screens_run = 0;

void check_after(Screen next) {
  ++screens_run;
  std::vector<std::string> broken = testing_support::broken_invariants();
  if (!broken.empty()) {
    std::fprintf(stderr, "after screen %d, %s (which named %s): %zu broken rule(s)\n", screens_run,
                 name_of(running), name_of(next), broken.size());
    for (const std::string& rule : broken) std::fprintf(stderr, "  broken: %s\n", rule.c_str());
    std::abort();
  }
  running = next;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzing::make_paths_absolute(argc, argv);
  fuzzing::enter_work_directory("course-select-session-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The literals must be GBK, or the fuzzer would test another program.
  static const bool gbk_literals =
      std::string_view("学号") == "\xd1\xa7\xba\xc5" && console::banner.size() == 82;
  if (!gbk_literals) std::abort();

  // One run's tables and the store of its plain files, made again for
  // every input.
  static records::Tables tables;
  testing_support::use_tables(tables);
  store::PlainFilesStore files(tables);

  // Inputs of an odd length run with larger tables of wider fields than
  // the default, as --capacity 50 --width 16 gives.
  testing_support::reset_tables(size % 2 == 1 ? records::Limits{50, 16} : records::Limits{});
  std::remove("student.txt");
  std::remove("course.txt");
  console::ScriptConsole script(std::string_view(reinterpret_cast<const char*>(data), size));
  console::use(script);
  running = Screen::home;
  screens_run = 0;
  app::run_screens(Screen::home, tables, files, check_after);
  return 0;
}
