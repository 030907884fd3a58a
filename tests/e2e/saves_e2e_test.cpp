// The real program and its saves under hard conditions: killed at random
// moments, stopped by a file size limit, started with standard output
// closed, and given a FIFO for an export file.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "expected_records.h"
#include "expected_texts.h"
#include "run_program.h"
#include "scripted_session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramDir;
using testing_support::ProgramRun;
using testing_support::readable;
using testing_support::RunOptions;

using namespace expected;

// The cells of a line split at its tabs.
std::vector<std::string_view> cells_of(std::string_view line) {
  std::vector<std::string_view> cells;
  for (std::size_t from = 0;;) {
    std::size_t tab = line.find('\t', from);
    cells.push_back(line.substr(from, tab - from));
    if (tab == std::string_view::npos) return cells;
    from = tab + 1;
  }
}

bool is_student_line(std::string_view line) {
  std::vector<std::string_view> cells = cells_of(line);
  if (cells.size() != 7) return false;
  for (std::string_view cell : cells)
    if (cell.empty()) return false;
  return true;
}

// Six text cells, an empty one, then the count.
bool is_course_line(std::string_view line) {
  std::vector<std::string_view> cells = cells_of(line);
  if (cells.size() != 8 || !cells[6].empty() || cells[7].empty()) return false;
  for (int n = 0; n < 6; ++n)
    if (cells[n].empty()) return false;
  return cells[7].find_first_not_of("0123456789") == std::string_view::npos;
}

// What is wrong with the bytes of an export file, or "" when they are a
// whole one: the header, then whole lines, each ended by CR LF.
std::string fault_in_export(std::string_view bytes, std::string_view header,
                            bool (*is_record_line)(std::string_view)) {
  if (bytes.substr(0, header.size()) != header) return "no whole header";
  std::string_view rest = bytes.substr(header.size());
  while (!rest.empty()) {
    std::size_t end = rest.find("\r\n");
    if (end == std::string_view::npos) return "a line without its CR LF";
    std::string_view line = rest.substr(0, end);
    if (line.find_first_of("\r\n") != std::string_view::npos || !is_record_line(line))
      return "a broken line";
    rest.remove_prefix(end + 2);
  }
  return "";
}

// --- Killed at random moments ------------------------------------------------------

long now_us() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000L + t.tv_nsec / 1000;
}

// One round from the main menu back to it that rewrites both files again
// and again: entries, an edit and removals down to the empty table.
std::string save_heavy_round() {
  const Student li_changed = {"2023012", "李四", "女", "21", "数学", "二班", "1380012"};
  const Course english_changed = {"EN202", "英语", "选修", "32", "2", "2025秋"};
  return "1\n1\n" + typed(zhang) + "y\n" + typed(li) + "y\n" + typed(wang) + "n\n" +
      "1\n3\n1\n2023002\n" + typed(li_changed) + "\n" +        // edit: then a pause
      "3\n2\n2023001\n\n3\n2\n2023003\n\n3\n2\n2023012\n\n" +  // three removals
      "4\n" +                                                  // home
      "2\n1\n" + typed(math) + "y\n" + typed(english) + "n\n" + "2\n3\n1\nEN201\n" +
      typed(english_changed) + "\n" + "3\n2\nMA101\n\n3\n2\nEN202\n\n" + "4\n";
}
constexpr int rounds = 20;
constexpr int changes_per_round = 7;  // edits and removals, each ends with the success text

void expect_whole_exports(const ProgramDir& dir) {
  if (fs::exists(fs::path(dir.path()) / "student.txt")) {
    EXPECT_EQ(fault_in_export(dir.file("student.txt"), student_file_header, is_student_line), "")
        << readable(dir.file("student.txt"));
  }
  if (fs::exists(fs::path(dir.path()) / "course.txt")) {
    EXPECT_EQ(fault_in_export(dir.file("course.txt"), course_file_header, is_course_line), "")
        << readable(dir.file("course.txt"));
  }
}

TEST(Saves, AKillAtAnyMomentLeavesAWholeFile) {
  std::string script;
  for (int n = 0; n < rounds; ++n) script += save_heavy_round();
  script += "5\n";

  // A whole run first: it shows the script does what it should, and how
  // long it takes, so that the kills fall all over it.
  ProgramDir dir;
  RunOptions quiet;
  quiet.kill_after_us = 60'000'000;  // only a bound
  long started = now_us();
  ProgramRun whole = dir.run(script, quiet);
  long took = now_us() - started;
  ASSERT_EQ(whole.exit_status, 0);
  std::size_t successes = 0;
  for (std::size_t at = whole.out.find(done); at != std::string::npos;
       at = whole.out.find(done, at + 1))
    ++successes;
  ASSERT_EQ(successes, static_cast<std::size_t>(rounds * changes_per_round));
  EXPECT_EQ(dir.file("student.txt"), student_file_header);
  EXPECT_EQ(dir.file("course.txt"), course_file_header);

  // Each run starts where the killed one before it left off, hidden files
  // included. A run that ends before its kill does not count, and its
  // length bounds the moments from then on.
  // The same moments every run unless COURSE_SELECT_SEED names others
  // ("random" draws them), so that a failure can be run again.
  unsigned seed = 20261224;
  if (const char* chosen = std::getenv("COURSE_SELECT_SEED")) {
    seed = std::string_view(chosen) == "random" ? std::random_device{}()
                                                : static_cast<unsigned>(std::stoul(chosen));
  }
  std::cout << "AKillAtAnyMomentLeavesAWholeFile: seed " << seed
            << " (COURSE_SELECT_SEED=N or =random to change it)" << std::endl;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  long span = took;
  int kills = 0;
  for (int attempt = 0; kills < 50 && attempt < 500; ++attempt) {
    RunOptions options;
    options.stdout_to = "/dev/null";
    options.kill_after_us = std::uniform_int_distribution<long>(0, span)(random);
    long run_started = now_us();
    ProgramRun run = dir.run(script, options);
    if (run.signal == SIGKILL)
      ++kills;
    else
      span = now_us() - run_started;
    SCOPED_TRACE("run " + std::to_string(attempt) + " killed after " +
                 std::to_string(*options.kill_after_us) + " us");
    expect_whole_exports(dir);
  }
  EXPECT_EQ(kills, 50);

  // A run that is let be clears whatever the kills left.
  ProgramRun last = dir.run(script, quiet);
  EXPECT_EQ(last.exit_status, 0);
  EXPECT_EQ(dir.file("student.txt"), student_file_header);
  EXPECT_EQ(dir.file("course.txt"), course_file_header);
  EXPECT_FALSE(fs::exists(fs::path(dir.path()) / ".student.txt.saving"));
  EXPECT_FALSE(fs::exists(fs::path(dir.path()) / ".course.txt.saving"));
}

// --- Limits and odd starts ---------------------------------------------------------

const std::string to_student_menu = start + home_menu + cls + student_menu + cls;
const std::string bye_from_home = home_menu + bye_and_reset;

TEST(Saves, AFileSizeLimitIsAFailedWriteAndTheOldFileStays) {
  // Two students fit under the limit; the edit that makes the second one
  // longer does not.
  const Student longer = {"2023002",  "李四",     "xxxxxxxx", "20202020",
                          "数学数学", "二班二班", "13800020"};
  const std::string fits = file_of({zhang, li});
  const std::string too_big = file_of({zhang, longer});
  ASSERT_LT(fits.size(), too_big.size());

  ProgramDir dir;
  RunOptions options;
  options.kill_after_us = 60'000'000;  // only a bound
  options.in_child = [limit = (fits.size() + too_big.size()) / 2] {
    rlimit r{limit, limit};
    setrlimit(RLIMIT_FSIZE, &r);
  };
  ProgramRun run = dir.run("1\n1\n" + typed(zhang) + "y\n" + typed(li) + "n\n" +
                               "1\n3\n1\n2023002\n" + typed(longer) + "\n\n" + "4\n5\n",
                           options);
  EXPECT_EQ(run.exit_status, 0) << "signal " << run.signal;
  std::string expected = to_student_menu + student_titles_line + entry_question + entry_question +
      cls + home_menu + cls + student_menu + cls + list_of({zhang, li}) + student_key_prompt + cls +
      student_block_header + rule_57 + row(li) + before_change + write_failed_line + paused + cls +
      done_line + paused + cls + student_menu + cls + bye_from_home;
  EXPECT_EQ(run.out, expected) << readable(run.out);
  EXPECT_EQ(dir.file("student.txt"), fits) << readable(dir.file("student.txt"));
  EXPECT_FALSE(fs::exists(fs::path(dir.path()) / ".student.txt.saving"));
}

TEST(Saves, AHeaderThatCannotBeWrittenAtTheStartOfEntryIsToldBeforeTheTitles) {
  // Wherever the limit cuts the header, none of it stays in the file.
  const std::size_t header = std::string(student_file_header).size();
  for (std::size_t limit : {std::size_t{1}, header / 2, header - 1}) {
    SCOPED_TRACE("a limit of " + std::to_string(limit) + " bytes");
    ProgramDir dir;
    RunOptions options;
    options.kill_after_us = 60'000'000;  // only a bound
    options.in_child = [limit] {
      rlimit r{limit, limit};
      setrlimit(RLIMIT_FSIZE, &r);
    };
    // The header's failure, the record's and the rewrite's: three pauses.
    ProgramRun run = dir.run("1\n1\n\n" + typed(zhang) + "\nn\n\n5\n", options);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(run.out.starts_with(to_student_menu + write_failed_line + paused +
                                    student_titles_line + write_failed_line + paused +
                                    entry_question))
        << readable(run.out);
    EXPECT_EQ(dir.file("student.txt"), "");
  }
}

TEST(Saves, WithStandardOutputClosedTheFileHoldsOnlyItsLines) {
  // The screens' text is sent out whenever the program waits for a line,
  // and entry waits with its file open: a file that took the number of
  // standard output would get that text.
  struct Case {
    const char* what;
    std::string input;
    std::string student_file;
  };
  const Case cases[] = {
      {"a whole session", "1\n1\n" + typed(zhang) + "y\n" + typed(li) + "n\n5\n",
       file_of({zhang, li})},
      // Input ends inside the first record: no rewrite comes after.
      {"a record left half typed", "1\n1\n2023001 张三\n", student_file_header},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDir dir;
    RunOptions options;
    options.close_output = true;
    options.kill_after_us = 60'000'000;  // only a bound
    ProgramRun run = dir.run(c.input, options);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.file("student.txt"), c.student_file) << readable(dir.file("student.txt"));
  }
}

TEST(Saves, AFifoForAnExportFileIsAFileThatCannotBeOpened) {
  struct Case {
    const char* name;
    std::string input;
    std::string shown;
  };
  const Case cases[] = {
      {"student.txt", "1\n1\n\n5\n",
       to_student_menu + entry_open_failed + paused + cls + bye_from_home},
      {"course.txt", "2\n1\n\n4\n5\n",
       start + home_menu + cls + course_menu + cls + entry_open_failed + paused + cls +
           course_menu + cls + bye_from_home},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramDir dir;
    std::string fifo = (fs::path(dir.path()) / c.name).string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    RunOptions options;
    options.kill_after_us = 20'000'000;  // a program that waits on the FIFO is ended here
    ProgramRun run = dir.run(c.input, options);
    EXPECT_EQ(run.signal, 0) << "the program had to be killed";
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, c.shown) << readable(run.out);
    EXPECT_TRUE(fs::is_fifo(fifo));
  }
}

}  // namespace
