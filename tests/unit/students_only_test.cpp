// What only the student table does; what it shares with the course table is
// tested for both in record_*_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "expected_records.h"
#include "expected_texts.h"
#include "records/tables.h"
#include "screens/screen.h"
#include "scripted_session.h"

namespace {

using screens::Screen;
using testing_support::readable;
using namespace expected;

class StudentsOnly : public testing_support::ScriptedSession {};

// Entry that cannot open student.txt goes back to the main menu, not to
// the student menu.
TEST_F(StudentsOnly, AnEntryFileThatCannotBeOpenedLeadsToTheMainMenu) {
  std::filesystem::create_directory(std::filesystem::path(dir()) / "student.txt");
  EXPECT_EQ(run_one(Screen::input_stu, "key\n" + typed(zhang)), Screen::home);
  EXPECT_EQ(output(), entry_open_failed + paused + cls) << readable(output());
  EXPECT_EQ(tables().i(), -1);
}

}  // namespace
