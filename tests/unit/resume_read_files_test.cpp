// The saved files read from the working directory: only regular files are
// read, nothing that could hold the start up, and what the program's own
// saves leave on disk loads back into the same tables.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "courses/course_screens.h"
#include "expected_records.h"
#include "fail_if_blocked.h"
#include "files.h"
#include "filled_tables.h"
#include "platform/file_system.h"
#include "records/tables.h"
#include "resume/read_files.h"
#include "resume/select_file.h"
#include "saving/whole_file.h"
#include "scripted_session.h"
#include "students/student_screens.h"

namespace {

namespace fs = std::filesystem;
using namespace expected;
using namespace testing_support;
using resume::Refused;

// Puts files, folders, FIFOs and links at the saved names, runs the loading functions and compares
// their answers with the tables in memory. The answers are variants, so a test first finds out
// which alternative it holds and only then reads the refusal or the bytes. The tables are shared
// by the helpers and the loader and have to be reset before a load can prove anything. Bare names
// are used throughout, so the session's folder must be the working directory.
class ResumeReadFiles : public ScriptedSession {};

using testing_support::FailIfBlocked;

struct UnreadableCase {
  const char* name;
  // A plain function pointer is enough because the lambdas below capture nothing; one with a
  // capture would not convert.
  void (*make)(const std::string& path);
  std::string message;
};

const std::vector<UnreadableCase> unreadable_cases = {
    {"a directory", [](const std::string& p) { fs::create_directory(p); }, "不是普通文件"},
    {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "不是普通文件"},
    {"a link to itself", [](const std::string& p) { fs::create_symlink(p, p); }, "无法读取"},
    {"a file past the limit",
     [](const std::string& p) {
       // The smallest size that must be refused: 65536 bytes are allowed by default, so this
       // writes 65537.
       write_bytes(p, std::string(resume::largest_saved_file({}) + 1, 'x'));
     },
     "文件过大（最多65536字节；可用 --capacity 或 --width 放宽）"},
};

TEST_F(ResumeReadFiles, WhatIsNoRegularFileOrCannotBeReadIsRefusedByName) {
  for (const char* file : {"student.txt", "course.txt", "select.txt"}) {
    for (const UnreadableCase& c : unreadable_cases) {
      SCOPED_TRACE(std::string(file) + ": " + c.name);
      c.make(file);
      put_student(s1_zhang);
      {
        FailIfBlocked guard;
        resume::LoadOutcome outcome = resume::load_saved_files();
        const auto* refused = std::get_if<Refused>(&outcome);
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(refused->file, file);
        EXPECT_EQ(refused->line, 0);
        EXPECT_EQ(readable(refused->message), readable(c.message));
      }
      EXPECT_EQ(live_students(), std::vector<Student>{s1_zhang});
      testing_support::reset_tables();
      fs::remove_all(file);
    }
  }
}

TEST_F(ResumeReadFiles, AFileIsReadByteForByteUpToTheLimit) {
  // The opening bytes number 8 (a, CR, LF, b, LF, CR, 0x1a, 0xff), hence the 8 taken off to land
  // exactly on the limit. Line breaks in either order and a byte that is not valid UTF-8 must come
  // through unchanged.
  const std::string bytes =
      "a\r\nb\n\r\x1a\xff" + std::string(resume::largest_saved_file({}) - 8, 'x');
  write_file("select.txt", bytes);
  resume::FileRead read = resume::read_saved_file("select.txt");
  ASSERT_TRUE(std::holds_alternative<resume::FileBytes>(read));
  const resume::FileBytes& got = std::get<resume::FileBytes>(read);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->size(), resume::largest_saved_file({}));
  EXPECT_TRUE(*got == bytes);
}

// The largest file taken is the header and as many of the widest lines
// as the capacity allows. At the default widths the widest lines are
// course.txt's: 48 bytes of cells, 7 tabs, a count of 10 digits, CR LF.
TEST_F(ResumeReadFiles, TheWidestCoursesTheCapacityHoldsLoadAndOneByteMoreIsRefused) {
  constexpr int capacity = 2000;
  std::string courses = "代码\t名称\t性质\t总学时\t学分\t开课学期\t选修人数\r\n";
  for (int n = 0; n < capacity; ++n) {
    std::string key = std::to_string(10000000 + n);
    courses +=
        key + "\t高等数学\t" + key + "\t" + key + "\t" + key + "\t" + key + "\t\t2147483647\r\n";
  }
  ASSERT_EQ(courses.size(), 46u + capacity * 67u);
  const records::Limits limits{capacity, std::nullopt};

  write_file("course.txt", courses);
  resume::LoadOutcome outcome = resume::load_saved_files(limits);
  ASSERT_TRUE(std::holds_alternative<resume::Loaded>(outcome))
      << readable(resume::refusal_text(std::get<Refused>(outcome)));
  EXPECT_EQ(std::get<resume::Loaded>(outcome).courses, capacity);

  // An empty line at the end would be forgiven, but the file is too large.
  testing_support::reset_tables();
  write_file("course.txt", courses + "\n");
  outcome = resume::load_saved_files(limits);
  const auto* refused = std::get_if<Refused>(&outcome);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->file, "course.txt");
  EXPECT_EQ(readable(refused->message),
            readable("文件过大（最多134046字节；可用 --capacity 或 --width 放宽）"));
}

// The size is checked when the file is opened, the bytes are read after:
// a file that grows in between is refused once its bytes pass the limit,
// not taken whole.
TEST_F(ResumeReadFiles, AFileThatGrowsPastTheLimitAfterItsSizeWasCheckedIsRefused) {
  constexpr std::size_t limit = 100000;
  write_file("select.txt", std::string(limit, 'x'));
  files::FileReader reader;
  ASSERT_EQ(reader.open("select.txt", limit), files::Read::read);
  write_file("select.txt", std::string(3 * limit, 'y'));  // the same file, rewritten larger

  std::size_t taken = 0;
  char block[4096];
  files::FileReader::Block b{files::Read::read, 0};
  do {
    b = reader.read_some(block);
    if (b.outcome == files::Read::read) taken += b.bytes;
  } while (b.outcome == files::Read::read && b.bytes > 0);
  EXPECT_EQ(b.outcome, files::Read::too_large);
  EXPECT_LE(taken, limit);
}

TEST_F(ResumeReadFiles, AMissingFileIsNoFile) {
  resume::FileRead read = resume::read_saved_file("student.txt");
  ASSERT_TRUE(std::holds_alternative<resume::FileBytes>(read));
  EXPECT_FALSE(std::get<resume::FileBytes>(read).has_value());
}

TEST_F(ResumeReadFiles, TheFirstFileThatCannotBeHadIsNamed) {
  fs::create_directory("course.txt");
  fs::create_directory("select.txt");
  resume::ReadOutcome read = resume::read_saved_files();
  const auto* refused = std::get_if<Refused>(&read);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->file, "course.txt");
}

// The exports of the student and the course screens and the save of
// select.txt, as they lie on disk, are what a resumed run starts from.
TEST_F(ResumeReadFiles, WhatTheSavesLeaveOnDiskLoadsBack) {
  put_student(s1_zhang);
  put_student(s2_li);
  put_course(c1_math);
  put_course(c2_english);
  set_selections({{1, 0}, {0, 0}, {1, 1}});
  const auto students_before = live_students();
  const auto courses_before = live_courses();
  const Pairs selections_before = live_selections();
  ASSERT_EQ(students::renew_stu(files()), console::Flow::go_on);
  ASSERT_EQ(courses::renew_cou(files()), console::Flow::go_on);
  // A selection made since changes select.txt but not course.txt.
  add_selection(0, 1);
  ASSERT_EQ(saving::replace("select.txt", resume::select_file_content(testing_support::tables()),
                            saving::InPlace::allowed),
            files::Saved::saved);

  testing_support::reset_tables();
  resume::LoadOutcome outcome = resume::load_saved_files();
  ASSERT_TRUE(std::holds_alternative<resume::Loaded>(outcome))
      << readable(resume::refusal_text(std::get<Refused>(outcome)));
  tables() = std::move(std::get<resume::Loaded>(outcome).tables);
  EXPECT_EQ(live_students(), students_before);
  EXPECT_EQ(live_courses(), courses_before);
  Pairs expected_selections = selections_before;
  expected_selections.emplace_back(0, 1);
  EXPECT_EQ(live_selections(), expected_selections);
  EXPECT_EQ(course_counts(), (std::vector<int>{2, 2}));
}

}  // namespace
