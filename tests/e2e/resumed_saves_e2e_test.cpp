// The real program's saves in a resumed run: a change to several files is
// committed whole, a save that fails is never taken for done, and the
// order of the steps of a save on the disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "expected_records.h"
#include "expected_texts.h"
#include "pipe_partner.h"
#include "run_program.h"
#include "scripted_session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Invocation;
using testing_support::ProgramDir;
using testing_support::ProgramRun;
using testing_support::readable;
using namespace expected;

const std::vector<std::string> resume = {"--resume"};

std::string loaded(int students, int courses, int selections) {
  return "已载入学生 " + std::to_string(students) + " 条、课程 " + std::to_string(courses) +
      " 条、选课记录 " + std::to_string(selections) + " 条。\n";
}

// What a user types, from the main menu back to it. A failed save adds a
// pause of its own: `failed` answers it.
constexpr const char* failed = "\n";
std::string student_entry(const Student& s, const char* then = "") {
  return "1\n1\n" + typed(s) + then + "n\n";
}
std::string course_entry(const Course& c) { return "2\n1\n" + typed(c) + "n\n"; }
std::string choice(const std::string& s, const std::string& c, const char* then = "") {
  return "3\n" + s + "\n" + c + "\n" + then + "\n";
}
std::string student_edit(const std::string& key, const Student& now, const char* then = "") {
  return "1\n3\n1\n" + key + "\n" + typed(now) + then + "\n4\n";
}
std::string course_edit(const std::string& key, const Course& now) {
  return "2\n3\n1\n" + key + "\n" + typed(now) + "\n4\n";
}
std::string student_removal(const std::string& key) { return "1\n3\n2\n" + key + "\n\n4\n"; }

ProgramRun resumed(const ProgramDir& dir, std::string input, std::function<void()> in_child = {},
                   bool as_ordinary_user = false) {
  Invocation how;
  how.args = resume;
  how.input = std::move(input);
  how.in_child = std::move(in_child);
  how.as_ordinary_user = as_ordinary_user;
  how.kill_after_us = 60'000'000;  // only a bound
  return dir.run(how);
}

const Student s7_zhang = {"S7", "张三", "男", "19", "计算机", "一班", "1001"};
const Course c9_math = {"C9", "数学", "必修", "64", "4", "秋"};

// S1 and S2, C1, and S1 has chosen C1.
void put_first_records(const ProgramDir& dir) {
  ProgramRun first = resumed(dir,
                             "1\n1\n" + typed(s1_zhang) + "y\n" + typed(s2_li) + "n\n" +
                                 course_entry(c1_math) + choice("S1", "C1") + "5\n");
  ASSERT_EQ(first.exit_status, 0) << first.err;
  ASSERT_EQ(dir.file("select.txt"), "学号\t课程号\r\nS1\tC1\r\n");
}

TEST(ResumedSaves, AKeyEditAsTheLastChangeLeavesSelectTxtNamingTheNewKey) {
  struct Case {
    const char* what;
    std::string edit;
    std::string selections;
  };
  const Case cases[] = {
      {"a student's number", student_edit("S1", s7_zhang), "学号\t课程号\r\nS7\tC1\r\n"},
      {"a course's code", course_edit("C1", c9_math), "学号\t课程号\r\nS1\tC9\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDir dir;
    put_first_records(dir);
    ProgramRun edit = resumed(dir, c.edit + "5\n");
    EXPECT_EQ(edit.exit_status, 0) << edit.err;
    EXPECT_EQ(dir.file("select.txt"), c.selections);
    ProgramRun next = resumed(dir, "5\n");
    EXPECT_EQ(next.exit_status, 0) << next.err;
    EXPECT_TRUE(next.out.starts_with(start + loaded(2, 1, 1))) << readable(next.out);
  }
}

// The identity of the file at the name: an append keeps it, a whole save
// renames a new file over it.
ino_t inode_of(const ProgramDir& dir, const char* name) {
  struct stat st {};
  EXPECT_EQ(stat((dir.path() + "/" + name).c_str(), &st), 0) << name;
  return st.st_ino;
}

TEST(ResumedSaves, AnEntryWhoseLinesAllWentInLeavesOutTheRewriteAndTheFileIsTheSame) {
  ProgramDir dir;
  put_first_records(dir);
  const ino_t before = inode_of(dir, "student.txt");
  ProgramRun entry = resumed(dir, student_entry(s3_wang) + "5\n");
  EXPECT_EQ(entry.exit_status, 0) << entry.err;
  EXPECT_EQ(dir.file("student.txt"), file_of({s1_zhang, s2_li, s3_wang}));
  EXPECT_EQ(inode_of(dir, "student.txt"), before) << "appended to, not rewritten";
}

TEST(ResumedSaves, ACourseEntryAfterAChoiceRewritesCourseTxtWithItsNewCounts) {
  // course.txt's counts lag behind the choices, so its bytes differ from
  // what a rewrite writes: the entry's end rewrites it, counts and all,
  // even right after an entry that left it as a rewrite would.
  const Course c3 = {"C3", "物理", "选修", "32", "2", "秋"};
  ProgramDir dir;
  put_first_records(dir);
  ProgramRun run =
      resumed(dir, course_entry(c2_english) + choice("S2", "C1") + course_entry(c3) + "5\n");
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(dir.file("course.txt"), file_of({{c1_math, 2}, {c2_english, 0}, {c3, 0}}));
}

// A number that fills its field: the student's line grows by six bytes.
const Student s1_longer = {"S1234567", "张三", "男", "19", "计算机", "一班", "1001"};

// A file size limit that the files of put_first_records and the commit
// record of a change to two of them fit under, and the edit to s1_longer
// (six bytes more) does not.
std::function<void()> size_limit_for(const ProgramDir& dir) {
  rlim_t limit = dir.file("student.txt").size() + 5;
  return [limit] {
    rlimit r{limit, limit};
    setrlimit(RLIMIT_FSIZE, &r);
  };
}

// A select.txt that may be read but not written, for a user the permission
// bits bind (the run is an ordinary user's).
std::function<void()> read_only_select_txt(const ProgramDir& dir) {
  EXPECT_EQ(chmod(dir.path().c_str(), 0777), 0);
  for (const char* f : {"student.txt", "course.txt"})
    EXPECT_EQ(chmod((dir.path() + "/" + f).c_str(), 0666), 0);
  EXPECT_EQ(chmod((dir.path() + "/select.txt").c_str(), 0444), 0);
  return {};
}

TEST(ResumedSaves, AKeyEditThatCannotBeSavedChangesNoFileAndTheRunEndsWithOne) {
  struct Case {
    const char* what;
    std::function<void()> (*condition)(const ProgramDir&);
    const std::string& failure;
    bool as_ordinary_user;
  };
  const Case cases[] = {
      {"a file size limit", size_limit_for, write_failed_line, false},
      {"a read-only select.txt", read_only_select_txt, open_failed_line, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDir dir;
    put_first_records(dir);
    const std::map<std::string, std::string> before = dir.files();
    ProgramRun edit = resumed(dir, student_edit("S1", s1_longer, failed) + "5\n", c.condition(dir),
                              c.as_ordinary_user);
    EXPECT_EQ(edit.exit_status, 1);
    EXPECT_EQ(edit.err, changes_not_saved);
    EXPECT_TRUE(edit.out.ends_with(home_menu + bye_and_reset)) << readable(edit.out);
    // The failure, then the screen's own text: the table did change.
    EXPECT_NE(edit.out.find(before_change + c.failure + paused + cls + done_line),
              std::string::npos)
        << readable(edit.out);
    EXPECT_EQ(dir.files(), before) << "no file changed, no piece left";
    ProgramRun next = resumed(dir, "5\n");
    EXPECT_EQ(next.exit_status, 0) << next.err;
    EXPECT_TRUE(next.out.starts_with(start + loaded(2, 1, 1))) << readable(next.out);
    EXPECT_EQ(dir.files(), before);
  }
}

TEST(ResumedSaves, TheNextChangeThatCanBeSavedWritesEveryFileBehind) {
  // The edit does not fit under the limit; once the other student is
  // removed, everything does, and the removal's commit carries the edit.
  ProgramDir dir;
  put_first_records(dir);
  ProgramRun run =
      resumed(dir, student_edit("S1", s1_longer, failed) + student_removal("S2") + "5\n",
              size_limit_for(dir));
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.ends_with(home_menu + bye_and_reset)) << readable(run.out);
  EXPECT_NE(run.out.find(write_failed_line), std::string::npos) << readable(run.out);
  EXPECT_EQ(dir.file("student.txt"), file_of({s1_longer})) << readable(run.out);
  EXPECT_EQ(dir.file("select.txt"), "学号\t课程号\r\nS1234567\tC1\r\n");
  ProgramRun next = resumed(dir, "5\n");
  EXPECT_TRUE(next.out.starts_with(start + loaded(1, 1, 1))) << readable(next.out);
}

TEST(ResumedSaves, AFileBehindIsWrittenByTheNextChangeEvenWhenThatChangeDoesNotTouchIt) {
  // A course key edit cannot be saved while something stands where the
  // new course.txt would be written; once it is gone, a student removal,
  // which rewrites student.txt and select.txt, writes course.txt too.
  ProgramDir dir;
  put_first_records(dir);
  const fs::path blocker = fs::path(dir.path()) / ".course.txt.saving";
  fs::create_directory(blocker);
  dir.write_file(".course.txt.saving/inside", "cannot be removed by a save");
  testing_support::PipePartner p(dir, resume);
  p.answer("2\n3\n1\nC1\n" + typed(c9_math));
  ASSERT_TRUE(p.wait_for_screen(open_failed_line + pause_prompt));
  fs::remove_all(blocker);
  p.answer(std::string(failed) + "\n4\n" + student_removal("S2") + "5\n");
  EXPECT_EQ(p.exit_status(), 0);
  EXPECT_EQ(dir.file("course.txt"), file_of({{c9_math, 1}}));
  EXPECT_EQ(dir.file("select.txt"), "学号\t课程号\r\nS1\tC9\r\n");
  EXPECT_EQ(dir.file("student.txt"), file_of({s1_zhang}));
}

// A file size limit on the programs started while it lives, which a
// program may lift again (prlimit): its soft limit only.
class SizeLimitForChildren {
 public:
  explicit SizeLimitForChildren(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit r{limit, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~SizeLimitForChildren() { restore(); }
  SizeLimitForChildren(const SizeLimitForChildren&) = delete;
  SizeLimitForChildren& operator=(const SizeLimitForChildren&) = delete;
  void restore() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

TEST(ResumedSaves, AChoiceOfARecordWhoseFileIsBehindWritesThatFileToo) {
  // A new student's line cannot be written, neither appended nor in the
  // rewrite at the end of entry; once the limit is lifted, choosing a
  // course for that student must not append a line naming a student that
  // student.txt lacks, which the next start would refuse.
  ProgramDir dir;
  put_first_records(dir);
  SizeLimitForChildren limit(dir.file("student.txt").size() + 3);
  testing_support::PipePartner p(dir, resume);
  limit.restore();
  p.answer("1\n1\n" + typed(s7_zhang));
  ASSERT_TRUE(p.wait_for_screen(write_failed_line + pause_prompt));
  p.answer(failed);
  ASSERT_TRUE(p.wait_for_screen(entry_question));
  p.answer("n\n");
  ASSERT_TRUE(p.wait_for_screen(write_failed_line + pause_prompt));
  rlimit lifted{RLIM_INFINITY, RLIM_INFINITY};
  getrlimit(RLIMIT_FSIZE, &lifted);
  ASSERT_EQ(prlimit(p.pid(), RLIMIT_FSIZE, &lifted, nullptr), 0);
  p.answer(std::string(failed) + choice("S7", "C1") + "5\n");
  EXPECT_EQ(p.exit_status(), 0);
  EXPECT_EQ(dir.file("student.txt"), file_of({s1_zhang, s2_li, s7_zhang}));
  EXPECT_EQ(dir.file("select.txt"), "学号\t课程号\r\nS1\tC1\r\nS7\tC1\r\n");
  ProgramRun next = resumed(dir, "5\n");
  EXPECT_EQ(next.exit_status, 0) << next.err;
  EXPECT_TRUE(next.out.starts_with(start + loaded(3, 1, 2))) << readable(next.out);
}

// Standard error of the programs started while it lives goes to a file.
class ErrorsToFile {
 public:
  explicit ErrorsToFile(const std::string& path) : path_(path), saved_(dup(STDERR_FILENO)) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~ErrorsToFile() { restore(); }
  ErrorsToFile(const ErrorsToFile&) = delete;
  ErrorsToFile& operator=(const ErrorsToFile&) = delete;
  void restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }

 private:
  std::string path_;
  int saved_;  // the test's own standard error, until restored
};

TEST(ResumedSaves, ARunEndedByASignalWithAChangeUnsavedSaysSoAndKeepsItsStatus) {
  ProgramDir dir;
  put_first_records(dir);
  const std::map<std::string, std::string> before = dir.files();
  const fs::path blocker = fs::path(dir.path()) / ".student.txt.saving";
  fs::create_directory(blocker);
  dir.write_file(".student.txt.saving/inside", "cannot be removed by a save");
  const std::string errors = dir.path() + "/.errors";
  ErrorsToFile to_file(errors);
  testing_support::PipePartner p(dir, resume);
  to_file.restore();
  p.answer("1\n3\n1\nS1\n" + typed(s7_zhang) + failed);
  ASSERT_TRUE(p.wait_for_screen(done_line + pause_prompt));
  ASSERT_EQ(kill(p.pid(), SIGTERM), 0);
  EXPECT_EQ(p.exit_status(), 128 + SIGTERM);
  EXPECT_EQ(dir.file(".errors"), changes_not_saved);
  fs::remove_all(blocker);
  fs::remove(errors);
  EXPECT_EQ(dir.files(), before);
}

TEST(ResumedSaves, AnAppendCutShortByASizeLimitLeavesNoPartOfItsLine) {
  // At every limit that falls inside the appended line: the file is cut
  // back to what it held, the run says what is not saved, and the next
  // start loads the state before.
  struct Case {
    const char* what;
    const char* file;
    std::string input;
    std::size_t line_bytes;
  };
  const Case cases[] = {
      {"a choice", "select.txt", choice("S2", "C1", failed), std::string("S2\tC1\r\n").size()},
      // The rewrite at the end of entry fails too.
      {"an entry", "student.txt", student_entry(s3_wang, failed) + failed,
       file_line(s3_wang).size()},
  };
  for (const Case& c : cases) {
    for (std::size_t into = 1; into < c.line_bytes; ++into) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(into) + " bytes of the line fit");
      ProgramDir dir;
      put_first_records(dir);
      const std::map<std::string, std::string> before = dir.files();
      rlim_t limit = dir.file(c.file).size() + into;
      ProgramRun run = resumed(dir, c.input + "5\n", [limit] {
        rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
      });
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.err, changes_not_saved);
      EXPECT_NE(run.out.find(write_failed_line), std::string::npos) << readable(run.out);
      EXPECT_TRUE(run.out.ends_with(home_menu + bye_and_reset)) << readable(run.out);
      EXPECT_EQ(dir.files(), before);
      ProgramRun next = resumed(dir, "5\n");
      EXPECT_TRUE(next.out.starts_with(start + loaded(2, 1, 1))) << readable(next.out);
    }
  }
}

TEST(ResumedSaves, ARecordThatCannotBeSettledStopsEveryStart) {
  // Something that is no record and cannot be removed stands at the
  // record's name: no run may go on over what it may hide.
  for (bool resumed_run : {true, false}) {
    SCOPED_TRACE(resumed_run ? "resumed" : "plain");
    ProgramDir dir;
    put_first_records(dir);
    fs::create_directory(fs::path(dir.path()) / ".course-select.commit");
    dir.write_file(".course-select.commit/inside", "x");
    const std::map<std::string, std::string> before = dir.files();
    Invocation how;
    if (resumed_run) how.args = resume;
    how.input = student_entry(s3_wang) + "5\n";
    ProgramRun run = dir.run(how);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "course-select: 上次运行留下的提交记录 .course-select.commit "
              "无法读取，请确认本目录可以读取后再启动；未改动任何文件。\n");
    EXPECT_EQ(dir.files(), before);
  }
}

// --- Files that loaded only by forgiveness ------------------------------------

// student.txt as an editor may leave it: the same records, not the
// program's form.
std::string lf_only(const std::string& bytes) {
  std::string out;
  for (char ch : bytes)
    if (ch != '\r') out += ch;
  return out;
}

TEST(ResumedSaves, AForgivenFileIsRewrittenInTheProgramsFormBeforeItsFirstAppendOrChange) {
  const std::string own = file_of({s1_zhang, s2_li});
  struct Case {
    const char* what;
    std::string students;  // student.txt as it lies before the run
  };
  const Case cases[] = {
      {"line ends of LF alone", lf_only(own)},
      {"empty lines at the end", own + "\r\n\r\n"},
      {"no line end after the last line", own.substr(0, own.size() - 2)},
  };
  struct Change {
    const char* what;
    std::string input;
    std::string students;  // student.txt after it
  };
  const Change changes[] = {
      {"an entry", student_entry(s3_wang), file_of({s1_zhang, s2_li, s3_wang})},
      {"a course's key edit, which commits every file behind", course_edit("C1", c9_math), own},
  };
  for (const Case& c : cases) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(c.what) + ", then " + change.what);
      ProgramDir dir;
      put_first_records(dir);
      dir.write_file("student.txt", c.students);
      // A run that only looks leaves the file as it is, and says nothing.
      ProgramRun look = resumed(dir, "5\n");
      EXPECT_EQ(look.exit_status, 0);
      EXPECT_EQ(look.err, "");
      EXPECT_EQ(dir.file("student.txt"), c.students);

      ProgramRun run = resumed(dir, change.input + "5\n");
      EXPECT_EQ(run.exit_status, 0) << run.err;
      EXPECT_EQ(dir.file("student.txt"), change.students);
    }
  }
}

// --- The order of a save's steps on the disk ------------------------------------

// Whether strace can follow a program here (a container may forbid it).
bool strace_works() { return std::system("strace -o /dev/null true >/dev/null 2>&1") == 0; }

// One traced call: its name, its arguments as strace writes them, and its
// result.
struct Call {
  std::string name;
  std::string args;
  long result;
};

std::vector<Call> calls_in(const std::string& trace) {
  static const std::regex line(R"(^(\w+)\((.*)\)\s+=\s+(-?\d+).*$)");
  std::vector<Call> calls;
  std::istringstream in(trace);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (std::regex_match(text, m, line)) calls.push_back({m[1], m[2], std::stol(m[3])});
  }
  return calls;
}

// The first quoted name in a call's arguments, and the second.
std::string quoted(const std::string& args, int which) {
  std::size_t from = 0;
  for (int n = 0;; ++n) {
    std::size_t open = args.find('"', from);
    std::size_t close = args.find('"', open + 1);
    if (open == std::string::npos || close == std::string::npos) return "";
    if (n == which) return args.substr(open + 1, close - open - 1);
    from = close + 1;
  }
}

// What is wrong with the order of the traced calls, or "": every file
// renamed into place was flushed to the disk since it was opened, and a
// commit record, once renamed into place, is made to last by a flush of
// its directory before any other rename.
std::string fault_in_order(const std::vector<Call>& calls) {
  std::map<long, std::string> open_files;  // descriptor -> name
  std::set<std::string> flushed;
  bool record_waits_for_its_flush = false;
  for (const Call& c : calls) {
    if (c.name == "openat" && c.result >= 0) {
      open_files[c.result] = quoted(c.args, 0);
      flushed.erase(quoted(c.args, 0));
    } else if ((c.name == "fsync" || c.name == "fdatasync") && c.result == 0) {
      std::string name = open_files[std::stol(c.args)];
      flushed.insert(name);
      if (name == ".") record_waits_for_its_flush = false;
    } else if (c.name == "close") {
      open_files.erase(std::stol(c.args));
    } else if (c.name == "rename" || c.name == "renameat2") {
      std::string from = quoted(c.args, 0);
      if (record_waits_for_its_flush) return "a rename of " + from + " before the record lasts";
      if (!flushed.contains(from)) return from + " renamed before it was flushed";
      if (quoted(c.args, 1) == ".course-select.commit") record_waits_for_its_flush = true;
    }
  }
  return "";
}

TEST(SaveOrder, EveryNewFileIsOnTheDiskBeforeItsRename) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot follow a program here";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    int renames;  // at least
  };
  const Case cases[] = {
      {"one file saved whole", {}, student_entry(s1_zhang) + "5\n", 1},
      {"a key edit committed whole", resume, student_edit("S1", s7_zhang) + "5\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDir dir;
    put_first_records(dir);
    Invocation how;
    how.args = c.args;
    how.input = c.input;
    const std::string trace = dir.path() + "/.trace";
    how.wrapper = {"strace", "-o", trace, "-e",
                   "trace=openat,fsync,fdatasync,close,rename,renameat2"};
    how.kill_after_us = 60'000'000;  // only a bound
    // Under AddressSanitizer: its leak check cannot run under ptrace.
    how.in_child = [] {
      const char* given = std::getenv("ASAN_OPTIONS");
      std::string options = given ? std::string(given) + ":" : "";
      setenv("ASAN_OPTIONS", (options + "detect_leaks=0").c_str(), 1);
    };
    ProgramRun run = dir.run(how);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::vector<Call> calls = calls_in(dir.file(".trace"));
    int renames = 0;
    for (const Call& call : calls) renames += call.name.starts_with("rename");
    EXPECT_GE(renames, c.renames);
    EXPECT_EQ(fault_in_order(calls), "") << dir.file(".trace");
  }
}

}  // namespace
