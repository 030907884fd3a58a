#include "scripted_session.h"
#include "console/installed.h"

#include "app/runner.h"

#include "files.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "filled_tables.h"
#include "platform/gbk_edge.h"
#include "records/tables.h"

namespace testing_support {

namespace fs = std::filesystem;

void ScriptedSession::SetUp() {
  use_tables(tables_);
  old_cwd_ = fs::current_path().string();
  std::string templ = (fs::temp_directory_path() / "course-select-XXXXXX").string();
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  dir_ = templ;
  fs::current_path(dir_);
  type("");
}

void ScriptedSession::TearDown() {
  // Leaves the directory before it is deleted, so the process does not stay in one that no longer
  // exists.
  fs::current_path(old_cwd_);
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

void ScriptedSession::type(std::string_view input) {
  console_ = std::make_unique<console::ScriptConsole>(input);
  use(*console_);
}

void ScriptedSession::use(console::ScriptConsole& other) {
  // Only the address is kept, so the console must outlive its use here.
  current_ = &other;
  console::use(other);
}

std::string ScriptedSession::run_from(screens::Screen first, std::string_view input) {
  type(input);
  app::run_screens(first, tables_, files_);
  return output();
}

screens::Screen ScriptedSession::run_one(screens::Screen s, std::string_view input) {
  type(input);
  return app::run_one_screen(s, tables_, files_);
}

screens::Screen ScriptedSession::run_steps(screens::Screen first, std::string_view input,
                                           int steps) {
  type(input);
  screens::Screen s = first;
  for (int n = 0; n < steps && s != screens::Screen::end_of_run; ++n)
    s = app::run_one_screen(s, tables_, files_);
  return s;
}

screens::Screen ScriptedSession::run_until(screens::Screen first, screens::Screen stop,
                                           std::string_view input) {
  type(input);
  screens::Screen s = first;
  while (s != stop && s != screens::Screen::end_of_run) s = app::run_one_screen(s, tables_, files_);
  return s;
}

std::string ScriptedSession::file(const std::string& name) const {
  return read_bytes((fs::path(dir_) / name).string());
}

void ScriptedSession::write_file(const std::string& name, std::string_view bytes) const {
  write_bytes((fs::path(dir_) / name).string(), bytes);
}

std::string readable(std::string_view gbk) {
  console::GbkToUtf8 to_utf8;
  std::string utf8 = to_utf8.convert(gbk);
  std::string out;
  for (char ch : utf8) {
    // Newlines pass through unchanged, so a screen keeps its layout, while "\x1b[0m" shows as
    // "\e[0m".
    if (ch == '\x1b')
      out += "\\e";
    else if (ch == '\r')
      out += "\\r";
    else if (ch == '\t')
      out += "\\t";
    else
      out += ch;
  }
  return out;
}

}  // namespace testing_support
