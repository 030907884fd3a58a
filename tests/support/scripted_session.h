// In-process test support: a fresh run (empty tables, the store of a plain
// run, its own empty working directory) whose screens are driven by a typed script and whose output
// is kept byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "records/tables.h"
#include "screens/screen.h"
#include "script_console.h"
#include "store/plain_files_store.h"

namespace testing_support {

class ScriptedSession : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Installs a console that will read `input`, as typed.
  void type(std::string_view input);

  // Runs the screens from `first` until the run ends (or input ends).
  // Returns everything printed.
  std::string run_from(screens::Screen first, std::string_view input);

  // Runs exactly one screen and returns the screen it named.
  screens::Screen run_one(screens::Screen s, std::string_view input);

  // Runs at most `steps` screens one after another on one console, as the
  // runner would, and gives the screen named last.
  screens::Screen run_steps(screens::Screen first, std::string_view input, int steps);

  // Runs the screens from `first` on one console until the run reaches
  // `stop`, which is not run, or ends. Gives the screen reached.
  screens::Screen run_until(screens::Screen first, screens::Screen stop, std::string_view input);

  // Installs a console of the test's own making in place of the scripted one.
  void use(console::ScriptConsole& other);

  // The session's tables and the store of a plain run that keeps them.
  records::Tables& tables() { return tables_; }
  store::PlainFilesStore& files() { return files_; }

  // What the console printed so far.
  const std::string& output() const { return current_->output(); }
  console::ScriptConsole& console() { return *current_; }

  // The content of a file in the session's working directory ("" when
  // missing), and a way to put one there.
  std::string file(const std::string& name) const;
  void write_file(const std::string& name, std::string_view bytes) const;
  std::string dir() const { return dir_; }

 private:
  records::Tables tables_;
  store::PlainFilesStore files_{tables_};
  std::unique_ptr<console::ScriptConsole> console_;
  console::ScriptConsole* current_ = nullptr;  // console_ or the test's own
  std::string dir_;                            // the temporary working directory
  std::string old_cwd_;                        // where the test process was before
};

// A readable form of GBK bytes for failure messages (UTF-8, with control
// characters shown as escapes).
std::string readable(std::string_view gbk);

}  // namespace testing_support
