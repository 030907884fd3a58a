// The real program where a commit record is left with renames pending: a
// change the screens confirmed is never lost, and a start that settles a
// record either carries it out whole or refuses, changing nothing. Faults
// are injected with strace where the disk itself would have to fail.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "expected_records.h"
#include "expected_texts.h"
#include "ordinary_user.h"
#include "pipe_partner.h"
#include "platform/file_system.h"
#include "run_program.h"
#include "saving/commit_record.h"
#include "scripted_session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Invocation;
using testing_support::ProgramDir;
using testing_support::ProgramRun;
using testing_support::readable;
using namespace expected;

const std::vector<std::string> resume = {"--resume"};
constexpr const char* record_name = ".course-select.commit";

std::string loaded(int students, int courses, int selections) {
  return "已载入学生 " + std::to_string(students) + " 条、课程 " + std::to_string(courses) +
      " 条、选课记录 " + std::to_string(selections) + " 条。\n";
}

// What the run's end says of a file whose new content waits in the record.
std::string held_by_record(const std::string& name) {
  return "course-select: 有修改尚未写入 " + name +
      "，已记在 .course-select.commit 中，下次启动时完成。\n";
}

// The refusals of a start, as standard error shows them.
std::string step_failed(const std::string& file) {
  return "course-select: 上次运行留下的保存无法完成（.course-select.commit）：" + file +
      " 无法读取或写入，请确认本目录可以写入后再启动。\n";
}
std::string moved_on(const std::string& file) {
  return "course-select: " + file +
      " 既不是提交记录 .course-select.commit "
      "所记修改之前的内容，也不是修改之后的内容，可能已被改动；未改动任何文件。\n";
}
std::string foreign(const std::string& path) {
  return "course-select: 提交记录 .course-select.commit 列出的“" + path +
      "”不是本程序保存的文件；未改动任何文件。\n";
}
const std::string unreadable_record =
    "course-select: 上次运行留下的提交记录 .course-select.commit "
    "无法读取，请确认本目录可以读取后再启动；未改动任何文件。\n";

// What a user types. A failed save adds a pause of its own: `failed`
// answers it.
constexpr const char* failed = "\n";
std::string choice(const std::string& s, const std::string& c, const char* then = "") {
  return "3\n" + s + "\n" + c + "\n" + then + "\n";
}
std::string student_edit(const std::string& key, const Student& now, const char* then = "") {
  return "1\n3\n1\n" + key + "\n" + typed(now) + then + "\n4\n";
}

const Student s7_zhang = {"S7", "张三", "男", "19", "计算机", "一班", "1001"};
const Student s8_zhang = {"S8", "张三", "男", "19", "计算机", "一班", "1001"};
const Course c9_math = {"C9", "数学", "必修", "64", "4", "秋"};

// Whether strace can follow a program here (a container may forbid it).
bool strace_works() { return std::system("strace -o /dev/null true >/dev/null 2>&1") == 0; }

// In the child of a traced run: AddressSanitizer's leak check cannot run
// under ptrace.
void no_leak_check() {
  const char* given = std::getenv("ASAN_OPTIONS");
  std::string options = given ? std::string(given) + ":" : "";
  setenv("ASAN_OPTIONS", (options + "detect_leaks=0").c_str(), 1);
}

// A run under strace with these options (what it traces and injects).
ProgramRun traced(const ProgramDir& dir, std::vector<std::string> args, std::string input,
                  std::vector<std::string> strace_options) {
  Invocation how;
  how.args = std::move(args);
  how.input = std::move(input);
  how.wrapper = {"strace", "-o", "/dev/null"};
  how.wrapper.insert(how.wrapper.end(), strace_options.begin(), strace_options.end());
  how.in_child = no_leak_check;
  how.kill_after_us = 60'000'000;  // only a bound
  ProgramRun run = dir.run(how);
  // strace's own word of how it took a path given to -P is no part of
  // what the program said.
  while (run.err.starts_with("strace: ")) run.err.erase(0, run.err.find('\n') + 1);
  return run;
}

ProgramRun started(const ProgramDir& dir, std::vector<std::string> args, std::string input) {
  Invocation how;
  how.args = std::move(args);
  how.input = std::move(input);
  how.kill_after_us = 60'000'000;  // only a bound
  return dir.run(how);
}

// S1 and S2, C1, and S1 has chosen C1.
void put_first_records(const ProgramDir& dir) {
  ProgramRun first = started(dir, resume,
                             "1\n1\n" + typed(s1_zhang) + "y\n" + typed(s2_li) + "n\n" + "2\n1\n" +
                                 typed(c1_math) + "n\n" + choice("S1", "C1") + "5\n");
  ASSERT_EQ(first.exit_status, 0) << first.err;
  ASSERT_EQ(dir.file("select.txt"), "学号\t课程号\r\nS1\tC1\r\n");
}

// The renames of S1's key edit: its record's, student.txt's, select.txt's.
constexpr int student_rename = 2;
constexpr int select_rename = 3;

// What S1's key edit to S7 leaves when the run is killed at student.txt's
// rename: the record counted, both new contents waiting.
void leave_edit_pending(const ProgramDir& dir) {
  put_first_records(dir);
  ProgramRun killed = traced(dir, resume, student_edit("S1", s7_zhang) + "5\n",
                             {"-e", "trace=rename", "-e",
                              "inject=rename:signal=KILL:when=" + std::to_string(student_rename)});
  ASSERT_EQ(killed.signal, SIGKILL) << killed.err;
  ASSERT_TRUE(fs::exists(fs::path(dir.path()) / record_name));
  ASSERT_TRUE(fs::exists(fs::path(dir.path()) / ".student.txt.saving"));
  ASSERT_TRUE(fs::exists(fs::path(dir.path()) / ".select.txt.saving"));
}

// --- A rename that failed after the commit point --------------------------------

TEST(RenameFailedAfterTheCommit, AChoiceMadeAfterItIsSavedWithTheChangeItWaitedFor) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot follow a program here";
  struct Case {
    const char* what;
    std::string renames_failing;  // strace's when= for the renames that fail
    std::string after_edit;       // typed after the edit
    int status;
    std::string err;
    int selections;  // the next start loads
  };
  const Case cases[] = {
      {"the choice's save settles the record first", std::to_string(select_rename),
       choice("S2", "C1"), 0, "", 2},
      {"no change after it: the run's end tells of the record", std::to_string(select_rename), "",
       1, held_by_record("select.txt"), 1},
      {"every later rename failing: the choice is not saved and the run says so",
       std::to_string(select_rename) + "+", choice("S2", "C1", failed), 1,
       held_by_record("select.txt") + changes_not_saved, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDir dir;
    put_first_records(dir);
    ProgramRun run =
        traced(dir, resume, student_edit("S1", s7_zhang, failed) + c.after_edit + "5\n",
               {"-e", "trace=rename", "-e", "inject=rename:error=EIO:when=" + c.renames_failing});
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.err, c.err);
    std::size_t failure = run.out.find(write_failed_line);
    ASSERT_NE(failure, std::string::npos) << readable(run.out);
    if (!c.after_edit.empty()) {
      EXPECT_NE(run.out.find(recorded, failure), std::string::npos) << readable(run.out);
    }
    ProgramRun next = started(dir, resume, "5\n");
    EXPECT_EQ(next.exit_status, 0) << next.err;
    EXPECT_TRUE(next.out.starts_with(start + loaded(2, 1, c.selections))) << readable(next.out);
    EXPECT_EQ(dir.file("student.txt"), file_of({s7_zhang, s2_li}));
    std::string selections = "学号\t课程号\r\nS7\tC1\r\n";
    if (c.selections == 2) selections += "S2\tC1\r\n";
    EXPECT_EQ(dir.file("select.txt"), selections);
    EXPECT_EQ(dir.files().size(), 3u) << "no piece left";
  }
}

// The index, among a traced run's write calls, of the first that shows
// `text` (strace's -xx form of it).
int write_showing(const std::string& trace, const std::string& text) {
  std::string hex;
  for (unsigned char ch : text) {
    static const char digits[] = "0123456789abcdef";
    hex += "\\x";
    hex += digits[ch >> 4];
    hex += digits[ch & 15];
  }
  int n = 0;
  std::size_t at = 0;
  for (std::size_t end; (end = trace.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = trace.substr(at, end - at);
    if (!line.starts_with("write(")) continue;
    ++n;
    if (line.find(hex) != std::string::npos) return n;
  }
  return 0;
}

TEST(RenameFailedAfterTheCommit, AnEntryConfirmedAfterItIsOnTheDiskBeforeItsQuestion) {
  // student.txt's rename fails; then a student is entered, and the run is
  // killed as it asks whether to enter another.
  if (!strace_works()) GTEST_SKIP() << "strace cannot follow a program here";
  const std::string input = student_edit("S1", s7_zhang, failed) + "1\n1\n" + typed(s3_wang);
  const std::string rename_fails = "inject=rename:error=EIO:when=" + std::to_string(student_rename);
  ProgramDir look;
  put_first_records(look);
  const std::string trace = look.path() + "/.trace";
  Invocation how;
  how.args = resume;
  how.input = input;
  how.in_child = no_leak_check;
  how.wrapper = {"strace", "-o",        trace, "-xx", "-s", "100000", "-e", "trace=rename,write",
                 "-e",     rename_fails};
  how.kill_after_us = 60'000'000;
  (void)look.run(how);
  ASSERT_NE(look.file(".trace").find("= -1 EIO (Input/output error) (INJECTED)"), std::string::npos)
      << look.file(".trace");
  int question = write_showing(look.file(".trace"), "继续录入");
  ASSERT_GT(question, 0) << look.file(".trace");

  ProgramDir dir;
  put_first_records(dir);
  ProgramRun run = traced(dir, resume, input,
                          {"-e", "trace=rename,write", "-e", rename_fails, "-e",
                           "inject=write:signal=KILL:when=" + std::to_string(question)});
  ASSERT_EQ(run.signal, SIGKILL) << run.err;
  ProgramRun next = started(dir, resume, "5\n");
  EXPECT_EQ(next.exit_status, 0) << next.err;
  EXPECT_TRUE(next.out.starts_with(start + loaded(3, 1, 1))) << readable(next.out);
  EXPECT_EQ(dir.file("student.txt"), file_of({s7_zhang, s2_li, s3_wang}));
  EXPECT_EQ(dir.file("select.txt"), "学号\t课程号\r\nS7\tC1\r\n");
}

TEST(RenameFailedAfterTheCommit, ASelectTxtOfAnotherUserInASharedDirectoryKeepsItsRecord) {
  // In a sticky directory an ordinary user may not rename over another's
  // file: select.txt's rename fails every time. The run says the record
  // holds it; once the owner is mended, the next start carries it out.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give select.txt to another user";
  ProgramDir dir;
  put_first_records(dir);
  ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
  for (const char* f : {"student.txt", "course.txt"})
    ASSERT_EQ(
        chown((dir.path() + "/" + f).c_str(), testing_support::nobody, testing_support::nobody), 0);
  ASSERT_EQ(chmod((dir.path() + "/select.txt").c_str(), 0666), 0);
  Invocation how;
  how.args = resume;
  how.input = student_edit("S1", s7_zhang, failed) + choice("S2", "C1", failed) + "5\n";
  how.as_ordinary_user = true;
  how.kill_after_us = 60'000'000;
  ProgramRun run = dir.run(how);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, held_by_record("select.txt") + changes_not_saved);
  EXPECT_EQ(dir.file("select.txt"), "学号\t课程号\r\nS1\tC1\r\n") << "the choice appended nothing";
  ASSERT_EQ(
      chown((dir.path() + "/select.txt").c_str(), testing_support::nobody, testing_support::nobody),
      0);
  ProgramRun next = started(dir, resume, "5\n");
  EXPECT_EQ(next.exit_status, 0) << next.err;
  EXPECT_TRUE(next.out.starts_with(start + loaded(2, 1, 1))) << readable(next.out);
  EXPECT_EQ(dir.file("select.txt"), "学号\t课程号\r\nS7\tC1\r\n");
}

// --- A start that must not carry a record out ------------------------------------

// Every start of a case: plain and resumed.
const std::vector<std::vector<std::string>> both_starts = {{}, resume};

TEST(SettlingRefused, AWaitingCopyThatCannotBeReadOrDoesNotMatchRenamesNothing) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot follow a program here";
  for (const std::vector<std::string>& args : both_starts) {
    for (bool unreadable : {true, false}) {
      SCOPED_TRACE(std::string(args.empty() ? "plain" : "resumed") +
                   (unreadable ? ", .student.txt.saving unreadable" : ", one byte changed"));
      ProgramDir dir;
      leave_edit_pending(dir);
      std::string waiting = dir.file(".student.txt.saving");
      if (!unreadable) {
        waiting[waiting.size() - 3] ^= 1;
        dir.write_file(".student.txt.saving", waiting);
      }
      const std::map<std::string, std::string> before = dir.files();
      ProgramRun run = unreadable ? traced(dir, args, "5\n",
                                           {"-P", ".student.txt.saving", "-e", "trace=openat", "-e",
                                            "inject=openat:error=EIO"})
                                  : started(dir, args, "5\n");
      EXPECT_EQ(run.exit_status, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err,
                unreadable ? step_failed(".student.txt.saving") : moved_on(".student.txt.saving"));
      EXPECT_EQ(dir.files(), before) << "nothing renamed, nothing removed";
    }
  }
}

TEST(SettlingRefused, ARecordThatCannotBeReadIsKept) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot follow a program here";
  for (const std::vector<std::string>& args : both_starts) {
    for (const char* call : {"openat", "read"}) {
      for (const char* error : {"EIO", "EACCES"}) {
        SCOPED_TRACE(std::string(args.empty() ? "plain" : "resumed") + ", " + call + " " + error);
        ProgramDir dir;
        leave_edit_pending(dir);
        const std::map<std::string, std::string> before = dir.files();
        ProgramRun run = traced(dir, args, "5\n",
                                {"-P", record_name, "-e", std::string("trace=") + call, "-e",
                                 std::string("inject=") + call + ":error=" + error});
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_EQ(run.err, unreadable_record);
        EXPECT_EQ(dir.files(), before) << "the record and every file kept";
        // Readable again, the record is carried out.
        ProgramRun next = started(dir, resume, "5\n");
        EXPECT_EQ(next.exit_status, 0) << next.err;
        EXPECT_EQ(dir.file("student.txt"), file_of({s7_zhang, s2_li}));
        EXPECT_EQ(dir.file("select.txt"), "学号\t课程号\r\nS7\tC1\r\n");
      }
    }
  }
}

TEST(SettlingRefused, FilesThatMovedOnSinceTheRecordAreNotOverwritten) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot follow a program here";
  struct Case {
    const char* what;
    void (*move_on)(const ProgramDir&);
    std::string refusal;
  };
  const Case cases[] = {
      {"an old record and its copies put back beside newer files",
       [](const ProgramDir& dir) {
         std::map<std::string, std::string> left = dir.files();
         ProgramRun settles = started(dir, resume, student_edit("S2", s8_zhang) + "5\n");
         ASSERT_EQ(settles.exit_status, 0) << settles.err;
         for (const char* f : {record_name, ".student.txt.saving", ".select.txt.saving"})
           dir.write_file(f, left[f]);
       },
       moved_on("student.txt")},
      {"student.txt edited by hand",
       [](const ProgramDir& dir) {
         dir.write_file("student.txt", dir.file("student.txt") + file_line(s3_wang));
       },
       moved_on("student.txt")},
      {"select.txt edited by hand",
       [](const ProgramDir& dir) {
         dir.write_file("select.txt", dir.file("select.txt") + "S2\tC1\r\n");
       },
       moved_on("select.txt")},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args : both_starts) {
      SCOPED_TRACE(std::string(c.what) + (args.empty() ? ", plain" : ", resumed"));
      ProgramDir dir;
      leave_edit_pending(dir);
      c.move_on(dir);
      const std::map<std::string, std::string> before = dir.files();
      ProgramRun run = started(dir, args, "5\n");
      EXPECT_EQ(run.exit_status, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, c.refusal);
      EXPECT_EQ(dir.files(), before) << "nothing renamed, nothing removed";
    }
  }
}

TEST(SettlingRefused, ARecordNamingAPathNoSaveWritesWritesNothingThere) {
  // A record written by hand, whole and with its checksum right, whose
  // file would be created from its waiting copy if it were carried out.
  ProgramDir outside;
  const std::string content = "not a file of the program\n";
  const std::string outside_name = fs::path(outside.path()).filename().string();
  const std::string paths[] = {
      outside.path() + "/x",        // another directory, by its full path
      "../" + outside_name + "/x",  // the same, from the working directory
      "notes.txt",                  // the working directory, but no save's file
  };
  for (const std::string& path : paths) {
    for (const std::vector<std::string>& args : both_starts) {
      SCOPED_TRACE(path + (args.empty() ? ", plain" : ", resumed"));
      ProgramDir dir;
      put_first_records(dir);
      saving::CommittedFile listed = saving::committed(path, content);
      listed.before = {saving::FileState::Known::absent, 0, 0};
      std::optional<std::string> record = saving::record_bytes({listed});
      ASSERT_TRUE(record);
      ASSERT_TRUE(saving::parse_record(*record)) << "the record is whole";
      dir.write_file(record_name, *record);
      const std::string waiting = files::saving_path(path);
      {
        std::ofstream out(waiting.starts_with("/") ? waiting : dir.path() + "/" + waiting,
                          std::ios::binary);
        out << content;
      }
      const std::map<std::string, std::string> before = dir.files();
      const std::map<std::string, std::string> outside_before = outside.files();
      ProgramRun run = started(dir, args, "5\n");
      EXPECT_EQ(run.exit_status, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, foreign(path));
      EXPECT_EQ(dir.files(), before);
      EXPECT_EQ(outside.files(), outside_before) << "nothing written outside";
      fs::remove(waiting.starts_with("/") ? fs::path(waiting) : fs::path(dir.path()) / waiting);
    }
  }
}

// --- A directory the run may not search -----------------------------------------

TEST(UnsearchableDirectory, APlainRunGoesOnAndAResumedOneIsRefused) {
  // Whether a record is there cannot be told; a plain run reads no file
  // at its start and goes on, as it always has.
  for (mode_t mode : {0666, 0600}) {
    SCOPED_TRACE(std::to_string(mode));
    ProgramDir dir;
    put_first_records(dir);
    ASSERT_EQ(chmod(dir.path().c_str(), mode), 0);
    for (bool resumed_run : {false, true}) {
      Invocation how;
      if (resumed_run) how.args = resume;
      how.input = "5\n";
      how.as_ordinary_user = true;
      how.kill_after_us = 60'000'000;
      ProgramRun run = dir.run(how);
      if (resumed_run) {
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("course-select: ") && run.err.ends_with("\n") &&
                    run.err.find('\n') == run.err.size() - 1)
            << run.err;
      } else {
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.out.ends_with(home_menu + bye_and_reset)) << readable(run.out);
      }
    }
    ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
  }
}

// --- Faults an earlier suite let through ----------------------------------------

std::string course_edit(const std::string& key, const Course& now) {
  return "2\n3\n1\n" + key + "\n" + typed(now) + "\n4\n";
}

TEST(FilesBehind, TheLatestOfTwoFailedSavesIsWhatALaterSaveWrites) {
  // Something that is no file stands where student.txt's new content would
  // be written, through two key edits; once it is gone, a course edit
  // commits student.txt too, as the tables hold it now.
  ProgramDir dir;
  put_first_records(dir);
  const fs::path blocker = fs::path(dir.path()) / ".student.txt.saving";
  fs::create_directory(blocker);
  dir.write_file(".student.txt.saving/inside", "cannot be removed by a save");
  testing_support::PipePartner p(dir, resume);
  p.answer("1\n3\n1\nS1\n" + typed(s7_zhang));
  ASSERT_TRUE(p.wait_for_screen(open_failed_line + pause_prompt));
  p.answer(std::string(failed) + "\n4\n1\n3\n1\nS7\n" + typed(s8_zhang));
  ASSERT_TRUE(p.wait_for_screen(open_failed_line + pause_prompt));
  fs::remove_all(blocker);
  p.answer(std::string(failed) + "\n4\n" + course_edit("C1", c9_math) + "5\n");
  EXPECT_EQ(p.exit_status(), 0);
  EXPECT_EQ(dir.file("student.txt"), file_of({s8_zhang, s2_li}));
  EXPECT_EQ(dir.file("select.txt"), "学号\t课程号\r\nS8\tC9\r\n");
  EXPECT_EQ(dir.file("course.txt"), file_of({{c9_math, 1}}));
  ProgramRun next = started(dir, resume, "5\n");
  EXPECT_EQ(next.exit_status, 0) << next.err;
  EXPECT_TRUE(next.out.starts_with(start + loaded(2, 1, 1))) << readable(next.out);
}

TEST(FilesBehind, ACommitWhoseRecordCannotBeWrittenLeavesNoPieceOfIt) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot follow a program here";
  const std::string draft = ".course-select.commit.saving";
  // The draft's open is matched by its name; its write by the file the
  // descriptor stands for, which strace knows by its full path.
  struct Case {
    const char* what;
    const char* call;  // the draft's call that fails, or none: a directory at its name
    const char* error;
  };
  const Case cases[] = {
      {"a directory at the draft's name", nullptr, nullptr},
      {"the draft cannot be opened", "openat", "EIO"},
      {"the draft cannot be written", "write", "ENOSPC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDir dir;
    put_first_records(dir);
    if (!c.call) {
      fs::create_directory(fs::path(dir.path()) / draft);
      dir.write_file(draft + "/inside", "cannot be removed by a save");
    }
    const std::map<std::string, std::string> before = dir.files();
    const std::string input = student_edit("S1", s7_zhang, failed) + "5\n";
    const std::string call = c.call ? c.call : "";
    ProgramRun run = !c.call
        ? started(dir, resume, input)
        : traced(dir, resume, input,
                 {"-P", call == "write" ? dir.path() + "/" + draft : draft, "-e", "trace=" + call,
                  "-e", "inject=" + call + ":error=" + c.error});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, changes_not_saved);
    EXPECT_NE(run.out.find(write_failed_line), std::string::npos) << readable(run.out);
    EXPECT_EQ(dir.files(), before) << "no file changed, no piece left";
  }
}

// The index, among a trace's calls of `call`, of the nth whose line holds
// `needle`; 0 when there is none.
int call_holding(const std::string& trace, const std::string& call, const std::string& needle,
                 int nth) {
  int n = 0;
  std::size_t at = 0;
  for (std::size_t end; (end = trace.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = trace.substr(at, end - at);
    if (!line.starts_with(call + "(")) continue;
    ++n;
    if (line.find(needle) != std::string::npos && --nth == 0) return n;
  }
  return 0;
}

TEST(FilesBehind, ARecordLeftByAFailedRenameIsSettledBeforeTheRunsNextCommit) {
  // student.txt's rename fails; then a choice's commit stages select.txt
  // and student.txt but cannot write its own record, and removes what it
  // staged. Were the first record not settled before it, that record would
  // be left naming a waiting copy the failed commit removed, and every
  // later start would be refused.
  if (!strace_works()) GTEST_SKIP() << "strace cannot follow a program here";
  const std::string input =
      student_edit("S1", s7_zhang, failed) + choice("S2", "C1", failed) + "5\n";
  const std::string rename_fails = "inject=rename:error=EIO:when=" + std::to_string(student_rename);
  ProgramDir look;
  put_first_records(look);
  const std::string trace = look.path() + "/.trace";
  Invocation how;
  how.args = resume;
  how.input = input;
  how.in_child = no_leak_check;
  how.wrapper = {"strace", "-o", trace, "-e", "trace=openat,rename", "-e", rename_fails};
  how.kill_after_us = 60'000'000;
  (void)look.run(how);
  // The choice's record draft: the second made in the run.
  int draft = call_holding(look.file(".trace"), "openat", "\".course-select.commit.saving\"", 2);
  ASSERT_GT(draft, 0) << look.file(".trace");

  ProgramDir dir;
  put_first_records(dir);
  ProgramRun run = traced(dir, resume, input,
                          {"-e", "trace=openat,rename", "-e", rename_fails, "-e",
                           "inject=openat:error=EIO:when=" + std::to_string(draft)});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, changes_not_saved) << "the record was settled: no file waits in it";
  ProgramRun next = started(dir, resume, "5\n");
  EXPECT_EQ(next.exit_status, 0) << next.err;
  EXPECT_TRUE(next.out.starts_with(start + loaded(2, 1, 1))) << readable(next.out);
  EXPECT_EQ(dir.file("student.txt"), file_of({s7_zhang, s2_li}));
  EXPECT_EQ(dir.file("select.txt"), "学号\t课程号\r\nS7\tC1\r\n");
  EXPECT_EQ(dir.files().size(), 3u) << "no record, no waiting copy left";
}

}  // namespace
