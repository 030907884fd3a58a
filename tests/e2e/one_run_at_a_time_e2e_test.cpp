// One run at a time in a directory: a second run beside a running one is
// refused before any screen and changes nothing; a killed run keeps no one
// out; and the start refusals of a resumed run where its saves could not
// be kept safe (no locks on the file system, a directory that cannot be
// locked, a directory in which no file can be made).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "encodings.h"
#include "expected_records.h"
#include "expected_texts.h"
#include "pipe_partner.h"
#include "run_program.h"
#include "sanitizers.h"
#include "scripted_session.h"
#include "typed_sessions.h"

namespace {

using testing_support::gbk_to_utf8;
using testing_support::Invocation;
using testing_support::PipePartner;
using testing_support::ProgramDir;
using testing_support::ProgramRun;
using testing_support::readable;

namespace fs = std::filesystem;
using namespace expected;

const std::vector<std::string> resume = {"--resume"};
const std::vector<std::string> plain = {};

// The lines a refused start prints on standard error, in GBK.
const std::string in_use_line =
    "course-select: 另一个 course-select 正在使用此目录中的文件，请等它结束后再启动。\n";
const std::string no_locks_line =
    "course-select: 此目录所在的文件系统不支持文件锁，无法确保只有一个运行在改动这些文件，"
    "因此不以 --resume 启动。\n";
const std::string cannot_lock_line =
    "course-select: 无法打开此目录来加锁，无法确保只有一个运行在改动这些文件，"
    "因此不以 --resume 启动。\n";
const std::string cannot_save_line =
    "course-select: 无法在此目录中创建文件，改动将无法保存，因此不以 --resume 启动。\n";

// What the first run does before the second is started, the screen it then
// waits at, and what it does after.
const std::string first_part = entry_typed("1", {joined(s1_zhang, ' '), joined(s2_li, ' ')}) +
    entry_typed("2", {joined(c1_math, ' ')}) + choice_typed("S1", "C1");
const std::string first_part_tail = recorded + paused + cls + home_menu;
// A key edit (student.txt and select.txt rewritten), an entry, a choice.
const std::string second_part = "1\n3\n1\nS1\n" + typed(s3_wang) + "\n4\n" +
    entry_typed("2", {joined(c2_english, ' ')}) + "5\n";
// What a refused second run would have done had it started: a student
// entered, a course entered, the first run's student removed.
const std::string intruder = entry_typed("1", {"S9 赵六 男 30 化学 九班 999"}) +
    entry_typed("2", {joined(c3_physics, ' ')}) + "1\n3\n2\nS2\n\n4\n5\n";

TEST(OneRunAtATime, ASecondRunBesideAResumedOneIsRefusedAndTheFirstRunsFilesAreItsOwn) {
  // The first run's session alone, for the files it leaves.
  ProgramDir alone;
  ASSERT_EQ(alone.run_with(resume, first_part + second_part).exit_status, 0);
  const std::map<std::string, std::string> expected_files = alone.files();
  ASSERT_EQ(expected_files.size(), 3u);

  ProgramDir dir;
  PipePartner first(dir, resume);
  first.answer(first_part);
  ASSERT_TRUE(first.wait_for_screen(first_part_tail));
  const std::map<std::string, std::string> while_running = dir.files();
  // The lock is on the directory itself: no file of its own, even now.
  for (const auto& [name, bytes] : while_running)
    EXPECT_TRUE(name == "student.txt" || name == "course.txt" || name == "select.txt") << name;

  struct Second {
    const char* what;
    std::vector<std::string> args;
    std::string locale;
    std::string err;
  };
  const Second seconds[] = {
      {"resumed", resume, "C", in_use_line},
      {"plain", plain, "C", in_use_line},
      {"resumed, short option, UTF-8 locale", {"-r"}, "C.UTF-8", gbk_to_utf8(in_use_line)},
      {"plain, UTF-8 locale", plain, "C.UTF-8", gbk_to_utf8(in_use_line)},
  };
  for (const Second& s : seconds) {
    SCOPED_TRACE(s.what);
    ProgramRun refused = dir.run_with(s.args, intruder, s.locale);
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_EQ(refused.err, s.err) << readable(refused.err);
    EXPECT_EQ(refused.out, "") << "no screen, no colour";
    EXPECT_EQ(dir.files(), while_running) << "the refused run changed a file";
  }

  // A command line that starts no session takes no lock: it is answered
  // beside the running run as anywhere.
  ProgramRun version = dir.run_with({"--version"}, "");
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_TRUE(version.out.starts_with(std::string("course-select ") + COURSE_SELECT_VERSION))
      << readable(version.out);
  ProgramRun bogus = dir.run_with({"--bogus"}, "");
  EXPECT_EQ(bogus.exit_status, 2);
  EXPECT_TRUE(bogus.err.starts_with("course-select: 无法识别的参数“--bogus”"))
      << readable(bogus.err);
  EXPECT_EQ(dir.files(), while_running);

  first.answer(second_part);
  EXPECT_EQ(first.exit_status(), 0);
  EXPECT_TRUE(first.seen().ends_with(bye_and_reset)) << readable(first.seen());
  EXPECT_EQ(dir.files(), expected_files);
}

TEST(OneRunAtATime, AKilledRunKeepsNoOneOut) {
  for (const std::vector<std::string>& killed_args : {resume, plain}) {
    SCOPED_TRACE(killed_args.empty() ? "plain run killed" : "resumed run killed");
    ProgramDir dir;
    {
      PipePartner killed(dir, killed_args);
      killed.answer(entry_typed("1", {joined(s1_zhang, ' ')}));
      ASSERT_TRUE(killed.wait_for_screen(cls + home_menu));
      ASSERT_EQ(kill(killed.pid(), SIGKILL), 0);
      ASSERT_EQ(killed.exit_status(), 128 + SIGKILL);
    }
    ProgramRun next = dir.run_with(resume, "5\n");
    EXPECT_EQ(next.exit_status, 0) << next.err;
    EXPECT_EQ(next.out,
              start + "已载入学生 1 条、课程 0 条、选课记录 0 条。\n" + home_menu + bye_and_reset)
        << readable(next.out);
  }
}

// --- Where no lock is to be had, or no file can be made ---------------------------

// The first run's files, made by a plain run, which a refused start must
// leave as they are.
const std::string earlier_session =
    entry_typed("1", {joined(s1_zhang, ' ')}) + entry_typed("2", {joined(c1_math, ' ')}) + "5\n";

// A session that would change both files had it started.
const std::string changes =
    entry_typed("1", {joined(s2_li, ' ')}) + entry_typed("2", {joined(c2_english, ' ')}) + "5\n";

TEST(OneRunAtATime, OnAFileSystemWithoutLocksAPlainRunGoesOnAndAResumedOneIsRefused) {
  // The flock of every start fails with ENOLCK, as on a file system that
  // offers no locks.
  auto without_locks = [] {
    setenv("LD_PRELOAD", COURSE_SELECT_NO_LOCKS_SHIM, 1);
    // Under the sanitizer the shim comes before its runtime in the list.
    if (testing_support::address_sanitized) {
      const char* asan = std::getenv("ASAN_OPTIONS");
      std::string options = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
      setenv("ASAN_OPTIONS", options.c_str(), 1);
    }
  };
  ProgramDir usual;
  ProgramRun usual_run = usual.run_with(plain, earlier_session);
  ASSERT_EQ(usual_run.exit_status, 0);

  ProgramDir dir;
  Invocation how;
  how.input = earlier_session;
  how.in_child = without_locks;
  ProgramRun plain_run = dir.run(how);
  EXPECT_EQ(plain_run.exit_status, 0) << plain_run.err;
  EXPECT_EQ(plain_run.err, "");
  EXPECT_EQ(plain_run.out, usual_run.out) << "a plain run is as it always was";
  EXPECT_EQ(dir.files(), usual.files());

  const std::map<std::string, std::string> before = dir.files();
  how.args = resume;
  how.input = changes;
  ProgramRun resumed = dir.run(how);
  EXPECT_EQ(resumed.exit_status, 2);
  EXPECT_EQ(resumed.err, no_locks_line) << readable(resumed.err);
  EXPECT_EQ(resumed.out, "");
  EXPECT_EQ(dir.files(), before);
}

TEST(OneRunAtATime, AResumedRunIsRefusedInADirectoryItCannotLockOrCreateAFileIn) {
  struct Case {
    const char* what;
    mode_t directory_mode;
    std::string resumed_err;
  };
  const Case cases[] = {
      // The files may be written, the directory may not: no save could
      // make its hidden file, and no new file could be made.
      {"a directory that may not be written", 0555, cannot_save_line},
      // Written and searched but not read: no descriptor for the lock.
      {"a directory that may not be read", 0333, cannot_lock_line},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDir dir;
    ASSERT_EQ(dir.run_with(plain, earlier_session).exit_status, 0);
    for (const char* f : {"student.txt", "course.txt"})
      ASSERT_EQ(chmod((dir.path() + "/" + f).c_str(), 0666), 0);
    const std::map<std::string, std::string> before = dir.files();
    ASSERT_EQ(chmod(dir.path().c_str(), c.directory_mode), 0);

    // For a user the permission bits bind. The input is kept outside the
    // directory, which the test may not write either.
    ProgramDir scratch;
    Invocation how;
    how.as_ordinary_user = true;
    how.args = resume;
    how.input_file = scratch.path() + "/changes";
    scratch.write_file("changes", changes);
    ProgramRun resumed = dir.run(how);
    how.args = plain;
    how.input_file = scratch.path() + "/leave";
    scratch.write_file("leave", "5\n");
    ProgramRun plain_run = dir.run(how);
    ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);

    EXPECT_EQ(resumed.exit_status, 2);
    EXPECT_EQ(resumed.err, c.resumed_err) << readable(resumed.err);
    EXPECT_EQ(resumed.out, "");
    EXPECT_EQ(dir.files(), before);
    EXPECT_EQ(plain_run.exit_status, 0) << plain_run.err;
    EXPECT_EQ(plain_run.out, start + home_menu + bye_and_reset) << readable(plain_run.out);
  }
}

}  // namespace
