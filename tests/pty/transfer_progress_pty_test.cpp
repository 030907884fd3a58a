// The progress line of --export and --import: on a terminal's standard
// error, a transfer that lasts past its first second shows its records done
// of all on one line drawn again over itself, erased before the line that
// ends the run; a short transfer, a dumb terminal, no TERM and a pipe show
// nothing. The transfers are made to last by strace's delays on the calls
// they make (the change of directory into DIR, each write), not by their
// size, so that the test stays short on any machine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/database_transfer.h"
#include "pty_program.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using pty_testing::PtyProgram;
using pty_testing::Start;
using testing_support::Invocation;
using testing_support::ProgramDir;
using testing_support::ProgramRun;

// 20,000 students, 10 courses and 20,000 selections: several pieces of
// each file, so several points at which the line may be drawn.
constexpr int students = 20000;
constexpr int courses = 10;
const std::string all_records = "40,010";
const std::string counts = "学生 20000 条、课程 10 条、选课记录 20000 条";

void write_records(const ProgramDir& dir, const std::string& sub) {
  fs::create_directory(dir.path() + "/" + sub);
  std::string stu = "学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\r\n";
  std::string sel = "学号\t课程号\r\n";
  for (int k = 0; k < students; ++k) {
    const std::string key = "S" + std::to_string(100000 + k);
    stu += key + "\tn\tm\t20\tcs\tc1\t1\r\n";
    sel += key + "\tC" + std::to_string(k % courses) + "\r\n";
  }
  std::string cou = "代码\t名称\t性质\t总学时\t学分\t开课学期\t选修人数\r\n";
  for (int k = 0; k < courses; ++k)
    cou += "C" + std::to_string(k) + "\tn\tx\t32\t2\tt\t\t" + std::to_string(students / courses) +
        "\r\n";
  dir.write_file(sub + "/student.txt", stu);
  dir.write_file(sub + "/course.txt", cou);
  dir.write_file(sub + "/select.txt", sel);
}

bool have_strace() { return std::system("strace -o /dev/null true 2>/dev/null") == 0; }

// AddressSanitizer's leak check cannot run under ptrace.
void no_leak_check() {
  const char* given = std::getenv("ASAN_OPTIONS");
  std::string options = given ? std::string(given) + ":" : "";
  setenv("ASAN_OPTIONS", (options + "detect_leaks=0").c_str(), 1);
}

// The change of directory into DIR held for a second: the transfer is
// past its first second when it reads or writes its records.
const std::vector<std::string> held = {"strace",    "-f", "-o",
                                       "/dev/null", "-e", "inject=chdir:delay_exit=1000000"};
// And each write held for a quarter of a second or so, so that an export
// writes on for a while after that.
std::vector<std::string> held_and_slowed() {
  std::vector<std::string> w = held;
  w.insert(w.end(), {"-e", "inject=write:delay_exit=260000"});
  return w;
}

// The lines a terminal was sent before the run's last line, each drawn
// from the start of the row: "\r" + doing + "：已完成 " + done + " / " + all +
// " 条记录", then the erasure, "\r", spaces over the widest, "\r".
struct Drawn {
  std::vector<std::string> done;  // each drawing's records done, as shown
  std::vector<std::string> all;   // each drawing's records in all
  std::size_t widest = 0;         // the widest drawing's bytes (columns)
  std::string after;              // what follows the last drawing
};

Drawn drawings(std::string_view raw, std::string_view doing) {
  Drawn d;
  const std::string head = "\r" + std::string(doing) + "：已完成 ";
  std::size_t at = raw.find(head);
  std::size_t end_of_last = 0;
  while (at != std::string_view::npos) {
    std::size_t numbers = at + head.size();
    std::size_t slash = raw.find(" / ", numbers);
    std::size_t tail = raw.find(" 条记录", slash);
    if (slash == std::string_view::npos || tail == std::string_view::npos) break;
    d.done.emplace_back(raw.substr(numbers, slash - numbers));
    d.all.emplace_back(raw.substr(slash + 3, tail - slash - 3));
    end_of_last = tail + std::string_view(" 条记录").size();
    d.widest = std::max(d.widest, end_of_last - at - 1);
    at = raw.find(head, end_of_last);
  }
  d.after = std::string(raw.substr(end_of_last));
  return d;
}

long long number_of(const std::string& grouped) {
  std::string digits;
  for (char c : grouped)
    if (c != ',') digits += c;
  return digits.empty() ? -1 : std::stoll(digits);
}

struct Transfer {
  std::string what;
  std::vector<std::string> args;
  std::string doing;
  std::string last_line;
  std::size_t least_drawings;         // an export draws again as its files' pieces go
  std::vector<std::string> long_run;  // the wrapper that makes it last
};

std::vector<Transfer> transfers() {
  return {
      {"export",
       {"-d", "full.db", "--export", "out"},
       "导出中",
       "已导出" + counts + "到 out。",
       3,
       held_and_slowed()},
      {"import",
       {"-d", "new.db", "-c", "20000", "--import", "in"},
       "导入中",
       "已从 in 导入" + counts + "。",
       1,
       held},
  };
}

// A directory with the records in "in" and in full.db, and an empty "out".
void prepare(const ProgramDir& dir) {
  write_records(dir, "in");
  fs::create_directory(dir.path() + "/out");
  ProgramRun made = dir.run(Invocation{.args = {"-d", "full.db", "-c", "20000", "--import", "in"}});
  ASSERT_EQ(made.exit_status, 0) << made.err;
}

Start at(const ProgramDir& dir, const Transfer& t, std::vector<std::string> wrapper,
         const char* term) {
  Start s;
  const std::string where = dir.path();
  const std::string term_value = term ? term : "";
  const bool set = term != nullptr;
  s.in_child = [where, term_value, set] {
    if (chdir(where.c_str()) != 0) _exit(126);
    if (set)
      setenv("TERM", term_value.c_str(), 1);
    else
      unsetenv("TERM");
    no_leak_check();
  };
  s.args = t.args;
  s.wrapper = std::move(wrapper);
  return s;
}

TEST(PtyTransferProgress, ALongTransferDrawsItsProgressAgainAndErasesItBeforeItsLastLine) {
  if (!have_strace()) GTEST_SKIP() << "no strace";
  for (const Transfer& t : transfers()) {
    ProgramDir dir;
    prepare(dir);
    const long long began = pty_testing::now_ms();
    PtyProgram run(at(dir, t, t.long_run, "xterm"));
    ASSERT_TRUE(run.started());
    std::optional<int> status = run.wait_exit();
    const long long lasted = pty_testing::now_ms() - began;
    ASSERT_TRUE(status.has_value()) << t.what;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << t.what;

    const std::string& raw = run.raw();
    const Drawn d = drawings(raw, t.doing);
    ASSERT_GE(d.done.size(), t.least_drawings)
        << t.what << ": drawn too seldom: " << PtyProgram::printable(raw);
    EXPECT_EQ(raw.find("\r" + t.doing), 0u) << t.what << ": something came before the first line";
    long long before = 0;
    for (std::size_t k = 0; k < d.done.size(); ++k) {
      EXPECT_EQ(d.all[k], all_records) << t.what;
      const long long n = number_of(d.done[k]);
      EXPECT_GT(n, before) << t.what << ": drawn again without progress";
      EXPECT_LE(n, number_of(all_records)) << t.what;
      before = n;
    }
    // Drawn a few times a second at most, from the first second on.
    const long long most = 2 + (lasted - app::progress_delay_ms) / app::progress_interval_ms;
    EXPECT_LE(static_cast<long long>(d.done.size()), most) << t.what << " over " << lasted << " ms";
    // The line erased, the cursor at the row's start for the last line.
    EXPECT_EQ(d.after, "\r" + std::string(d.widest, ' ') + "\r" + t.last_line + "\r\n")
        << t.what << ": " << PtyProgram::printable(raw);
  }
}

// A dumb terminal and no TERM show nothing but the last line, however
// long the transfer; so does a terminal for a transfer within a second.
TEST(PtyTransferProgress, NothingIsDrawnOnADumbTerminalWithoutTermOrWithinASecond) {
  if (!have_strace()) GTEST_SKIP() << "no strace";
  struct Case {
    const char* term;
    bool slow;
  };
  for (const Case& c : {Case{"dumb", true}, Case{nullptr, true}, Case{"xterm", false}}) {
    for (const Transfer& t : transfers()) {
      ProgramDir dir;
      prepare(dir);
      PtyProgram run(at(dir, t, c.slow ? held : std::vector<std::string>{}, c.term));
      ASSERT_TRUE(run.started());
      std::optional<int> status = run.wait_exit();
      ASSERT_TRUE(status.has_value());
      EXPECT_EQ(run.raw(), t.last_line + "\r\n")
          << t.what << " TERM=" << (c.term ? c.term : "(unset)") << (c.slow ? " slowed" : "");
    }
  }
}

// On a pipe a long transfer writes nothing on standard error, whatever
// TERM says.
TEST(PtyTransferProgress, NothingIsWrittenOnAPipe) {
  if (!have_strace()) GTEST_SKIP() << "no strace";
  for (const Transfer& t : transfers()) {
    ProgramDir dir;
    prepare(dir);
    auto in_child = [] {
      setenv("TERM", "xterm", 1);
      no_leak_check();
    };
    ProgramRun run = dir.run(Invocation{.args = t.args, .in_child = in_child, .wrapper = held});
    EXPECT_EQ(run.exit_status, 0) << t.what << run.err;
    EXPECT_EQ(run.err, "") << t.what;
    EXPECT_EQ(run.out, t.last_line + "\n") << t.what;
  }
}

}  // namespace
