// In-process test support: a fresh run (empty tables, its own empty working
// directory) whose screens are driven by a typed script and whose output
// is kept byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "console/script_console.h"
#include "menus/screen.h"

namespace testing_support {

class ScriptedSession : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Installs a console that will read `input`, as typed.
  void type(std::string_view input);

  // Runs the screens from `first` until the run ends (or input ends).
  // Returns everything printed.
  std::string run_from(menus::Screen first, std::string_view input);

  // Runs exactly one screen and returns the screen it named.
  menus::Screen run_one(menus::Screen s, std::string_view input);

  // What the console printed so far.
  const std::string& output() const { return console_->output(); }
  console::ScriptConsole& console() { return *console_; }

  // The content of a file in the session's working directory ("" when
  // missing), and a way to put one there.
  std::string file(const std::string& name) const;
  void write_file(const std::string& name, std::string_view bytes) const;
  std::string dir() const { return dir_; }

 private:
  std::unique_ptr<console::ScriptConsole> console_;
  std::string dir_;       // the temporary working directory
  std::string old_cwd_;   // where the test process was before
};

// A readable form of GBK bytes for failure messages (UTF-8, with control
// characters shown as escapes).
std::string readable(std::string_view gbk);

}  // namespace testing_support
