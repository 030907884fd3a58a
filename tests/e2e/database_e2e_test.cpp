// The real program on a database: a session shows byte for byte what the
// same session shows with --resume, and writes no text file; a commit that
// fails shows the write-failure text, no success text, and leaves the
// records as they were; the database's refusals end the start with one
// line and status 2; --export and --import carry the records across.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "database_sessions.h"
#include "expected_texts.h"
#include "files.h"
#include "pipe_partner.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Invocation;
using testing_support::PipePartner;
using testing_support::ProgramDir;
using testing_support::ProgramRun;

using testing_support::base_session;
using testing_support::change_session;
using testing_support::look_session;

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Database, EveryScreenOfASessionIsTheResumedRunsAndNoTextFileIsWritten) {
  ProgramDir resumed, database;
  const std::vector<std::string> resume_args = {"--resume"};
  const std::vector<std::string> database_args = {"--database", "office.db"};
  for (const std::string* input : {&base_session, &change_session, &look_session}) {
    ProgramRun r = resumed.run(Invocation{.args = resume_args, .input = *input});
    ProgramRun d = database.run(Invocation{.args = database_args, .input = *input});
    EXPECT_EQ(d.out, r.out);
    EXPECT_EQ(d.err, r.err);
    EXPECT_EQ(d.exit_status, r.exit_status);
    EXPECT_EQ(d.exit_status, 0);
    if (input == &change_session) {
      EXPECT_EQ(count_of(d.out, "修改成功！"), 4);
      EXPECT_EQ(count_of(d.out, "写入文件失败"), 0);
    }
  }
  for (const auto& [name, bytes] : database.files())
    EXPECT_TRUE(name.rfind("office.db", 0) == 0) << name << " written by a database run";
}

// A value the next start would refuse (a control byte, as a backspace sent
// as ^H; bytes that are no GBK) is asked for again, as a resumed run asks,
// at entry and in an edit; so the next start of the database loads.
TEST(Database, ATypedValueTheNextStartWouldRefuseIsAskedForAgainAsInAResumedRun) {
  const std::string input =
      "1\n1\nS1 a\x08"
      "b m 19 cs c1 101\nab\nn\n"
      "1\n3\n1\nS1\nS1 ab \xff 19 cs c1 101\nf\n\n4\n5\n";
  ProgramDir resumed, database;
  ProgramRun r = resumed.run(Invocation{.args = {"--resume"}, .input = input});
  ProgramRun d = database.run(Invocation{.args = {"--database", "office.db"}, .input = input});
  EXPECT_EQ(d.out, r.out);
  EXPECT_EQ(count_of(d.out, "姓名含控制字符，请重新输入："), 1);
  EXPECT_EQ(count_of(d.out, "性别不是有效的GBK文字，请重新输入："), 1);
  EXPECT_EQ(d.exit_status, 0);
  ProgramRun next = database.run(Invocation{.args = {"--database", "office.db"}, .input = "5\n"});
  EXPECT_EQ(next.exit_status, 0) << next.err;
  EXPECT_NE(next.out.find("已载入学生 1 条"), std::string::npos);
}

// In the child of a traced run: AddressSanitizer's leak check cannot run
// under ptrace.
void no_leak_check() {
  const char* given = std::getenv("ASAN_OPTIONS");
  std::string options = given ? std::string(given) + ":" : "";
  setenv("ASAN_OPTIONS", (options + "detect_leaks=0").c_str(), 1);
}

TEST(Database, AFailedCommitShowsItsFailureNoSuccessAndLeavesTheRecordsAsTheyWere) {
  if (std::system("strace -o /dev/null true 2>/dev/null") != 0) GTEST_SKIP() << "no strace";
  ProgramDir dir;
  const std::vector<std::string> args = {"-d", "office.db"};
  ASSERT_EQ(dir.run(Invocation{.args = args, .input = base_session}).exit_status, 0);
  ProgramRun before = dir.run(Invocation{.args = args, .input = look_session});

  // Every change fails at the sync of its commit: an entry (then the main
  // menu), a choice (the main menu), an edit and a removal (the student
  // menu each); then the list, which must show the records unchanged.
  const std::string failing =
      "1\n1\nS4 d m 20 cs c1 104\n\n"
      "3\nS1\nC2\n\n"
      "1\n3\n1\nS1\nS9 a m 19 cs c1 101\n\n4\n"
      "1\n3\n2\nS2\n\n4\n"
      "1\n3\n3\n4\n5\n";
  ProgramRun failed = dir.run(
      Invocation{.args = args,
                 .input = failing,
                 .in_child = no_leak_check,
                 .wrapper = {"strace", "-f", "-o", "/dev/null", "-e", "trace=fdatasync,fsync", "-e",
                             "inject=fdatasync,fsync:error=EIO"}});
  EXPECT_EQ(failed.exit_status, 0) << failed.err;
  EXPECT_EQ(count_of(failed.out, "写入文件失败,无法保存至文件。"), 4);
  EXPECT_EQ(count_of(failed.out, "修改成功"), 0);
  EXPECT_EQ(count_of(failed.out, "录入成功"), 0);
  EXPECT_EQ(count_of(failed.out, "S4"), 0) << "the failed entry is in the list";
  EXPECT_EQ(count_of(failed.out, "S9"), 0) << "the failed edit is in the list";
  // The list above the edit, above the removal, and the last: the
  // removed student is still in the last.
  EXPECT_EQ(count_of(failed.out, "\tS2\t"), 3) << "the failed removal is not in the list";

  ProgramRun after = dir.run(Invocation{.args = args, .input = look_session});
  EXPECT_EQ(after.out, before.out);
  EXPECT_EQ(after.exit_status, 0);
}

// A start the database refuses: one line on standard error, status 2, no
// screen, the file as it was.
TEST(Database, RefusedStartsSayWhyInOneLine) {
  ProgramDir dir;
  dir.write_file("notes.txt", "学号\t姓名\r\n");
  fs::create_directory(dir.path() + "/folder");
  ASSERT_EQ(dir.run(Invocation{.args = {"-d", "ours.db"}, .input = base_session}).exit_status, 0);
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"-d", "notes.txt"}, "不是数据库文件"},
      {{"-d", "folder"}, "是目录"},
      {{"-d", "no/such.db"}, "无法创建数据库"},
      {{"-d", "ours.db", "-c", "5"}, "--capacity"},
  };
  for (const Case& c : cases) {
    const fs::path path = dir.path() + "/" + c.args[1];
    const std::string before = fs::is_regular_file(path) ? dir.file(c.args[1]) : "";
    ProgramRun run = dir.run(Invocation{.args = c.args, .input = "5\n"});
    EXPECT_EQ(run.exit_status, 2) << c.args[1];
    EXPECT_EQ(run.out, "") << c.args[1];
    EXPECT_EQ(count_of(run.err, "\n"), 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    if (fs::is_regular_file(path)) {
      EXPECT_EQ(dir.file(c.args[1]), before) << c.args[1];
    }
  }
  EXPECT_FALSE(fs::exists(dir.path() + "/no"));
}

// The records go out to the three files and back into a new database,
// and out again byte for byte; the files are what a resumed run loads.
TEST(Database, ExportAndImportCarryTheRecordsAcross) {
  ProgramDir dir;
  fs::create_directory(dir.path() + "/out");
  fs::create_directory(dir.path() + "/again");
  ASSERT_EQ(dir.run(Invocation{.args = {"-d", "a.db"}, .input = base_session}).exit_status, 0);
  ProgramRun out = dir.run(Invocation{.args = {"-d", "a.db", "--export", "out"}});
  EXPECT_EQ(out.exit_status, 0) << out.err;
  EXPECT_EQ(out.out, "已导出学生 3 条、课程 2 条、选课记录 4 条到 out。\n");
  // Each course's count is its selections.
  EXPECT_NE(dir.file("out/course.txt").find("C1\tmath\tbx\t64\t4\tt1\t\t2\r\n"), std::string::npos);
  ProgramRun in = dir.run(Invocation{.args = {"--import=out", "--database=b.db"}});
  EXPECT_EQ(in.exit_status, 0) << in.err;
  EXPECT_EQ(in.out, "已从 out 导入学生 3 条、课程 2 条、选课记录 4 条。\n");
  ASSERT_EQ(dir.run(Invocation{.args = {"-d", "b.db", "--export", "again"}}).exit_status, 0);
  for (const char* name : {"student.txt", "course.txt", "select.txt"})
    EXPECT_EQ(dir.file(std::string("again/") + name), dir.file(std::string("out/") + name)) << name;
  // Both databases show the same screens.
  EXPECT_EQ(dir.run(Invocation{.args = {"-d", "b.db"}, .input = look_session}).out,
            dir.run(Invocation{.args = {"-d", "a.db"}, .input = look_session}).out);

  // Refused: a database with records, a directory that is not there, files
  // the loader refuses.
  ProgramRun again = dir.run(Invocation{.args = {"-d", "b.db", "--import", "out"}});
  EXPECT_EQ(again.exit_status, 2);
  EXPECT_NE(again.err.find("已有记录"), std::string::npos) << again.err;
  EXPECT_EQ(dir.run(Invocation{.args = {"-d", "b.db", "--export", "nowhere"}}).exit_status, 2);
  dir.write_file("out/select.txt", "学号\t课程号\r\nS8\tC1\r\n");
  ProgramRun bad = dir.run(Invocation{.args = {"-d", "c.db", "--import", "out"}});
  EXPECT_EQ(bad.exit_status, 2);
  EXPECT_NE(bad.err.find("select.txt"), std::string::npos) << bad.err;
  ProgramRun empty = dir.run(Invocation{.args = {"-d", "c.db"}, .input = "4\n\n5\n"});
  EXPECT_EQ(empty.exit_status, 0);
  EXPECT_EQ(count_of(empty.out, "S1"), 0) << "a refused import left records";
}

// The largest limits the command line takes, stored in a new database,
// and a value as wide as they allow, quotes and all, in every field.
TEST(Database, TheLargestLimitsWorkOnADatabase) {
  ProgramDir dir;
  const std::string wide = "'" + std::string(253, '%') + ";";
  std::string record;
  for (int f = 0; f < 7; ++f) record += (f == 0 ? "K'%_;" : wide) + std::string(f < 6 ? " " : "\n");
  const std::vector<std::string> args = {"-d", "wide.db", "-c", "1000000", "-w", "255"};
  ProgramRun first = dir.run(Invocation{.args = args, .input = "1\n1\n" + record + "n\n5\n"});
  EXPECT_EQ(first.exit_status, 0) << first.err;
  // A later run without the options keeps them, and finds the record by
  // its key and its name.
  ProgramRun later = dir.run(Invocation{.args = {"-d", "wide.db"},
                                        .input = "1\n2\n1\nK'%_;\n\n2\n2\n" + wide + "\n\n4\n5\n"});
  EXPECT_EQ(later.exit_status, 0) << later.err;
  EXPECT_EQ(count_of(later.out, "\tK'%_;\t" + wide), 2) << "not found by key and by name";
  EXPECT_EQ(count_of(later.out, "没有此"), 0);
  ProgramRun lower = dir.run(Invocation{.args = {"-d", "wide.db", "-w", "254"}, .input = "5\n"});
  EXPECT_EQ(lower.exit_status, 2);
}

// SQL on a file with the sqlite3 library, as another tool; the rows of a
// query, each its columns as text.
std::vector<std::vector<std::string>> sql_rows(const std::string& path, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db);
    sqlite3_close(db);
    return rows;
  }
  auto add = [](void* into, int n, char** values, char**) {
    auto& out = *static_cast<std::vector<std::vector<std::string>>*>(into);
    out.emplace_back();
    for (int k = 0; k < n; ++k) out.back().emplace_back(values[k] ? values[k] : "");
    return 0;
  };
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), add, &rows, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  return rows;
}

// The root page of each table a start reads, past the first two pages,
// overwritten with random bytes: the start is refused in one line naming
// the file, and the file keeps every byte. (SQLite may take some noise for
// a page; it is then the load that finds it unsound.)
TEST(Database, ARootPageOfATableTheStartReadsOverwrittenIsRefusedUnchanged) {
  const char* given = std::getenv("DATABASE_NOISE_SEED");
  const std::uint32_t seed = given ? static_cast<std::uint32_t>(std::stoul(given)) : 20270102u;
  std::printf("DATABASE_NOISE_SEED=%u\n", seed);
  std::mt19937 noise(seed);

  ProgramDir dir;
  ASSERT_EQ(dir.run(Invocation{.args = {"-d", "ours.db"}, .input = base_session}).exit_status, 0);
  const std::string path = dir.path() + "/ours.db";
  // Every page in the file itself, none left in a -wal beside it.
  sql_rows(path, "PRAGMA wal_checkpoint(TRUNCATE)");
  fs::remove(path + "-wal");
  fs::remove(path + "-shm");
  const std::size_t page = std::stoul(sql_rows(path, "PRAGMA page_size").at(0).at(0));
  const auto roots = sql_rows(path,
                              "SELECT name, rootpage FROM sqlite_schema WHERE type = 'table' AND "
                              "rootpage > 2 ORDER BY rootpage");
  const std::string ours = testing_support::read_bytes(path);
  std::vector<std::string> tried;
  for (const auto& row : roots) {
    const std::string& table = row.at(0);
    // The tables a start reads: the limits, the records and their numbers.
    if (table != "capacity" && table != "column_width" && table != "sqlite_sequence" &&
        table != "course" && table != "selection" && table != "student")
      continue;
    tried.push_back(table);
    std::string bytes = ours;
    const std::size_t from = (std::stoul(row.at(1)) - 1) * page;
    ASSERT_LE(from + page, bytes.size()) << table;
    for (std::size_t k = from; k < from + page; ++k) bytes[k] = static_cast<char>(noise() & 0xff);
    testing_support::write_bytes(path, bytes);
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");
    ProgramRun run = dir.run(Invocation{.args = {"-d", "ours.db"}, .input = "5\n"});
    EXPECT_EQ(run.exit_status, 2) << table << ": " << run.err;
    EXPECT_EQ(run.out, "") << table;
    EXPECT_EQ(count_of(run.err, "\n"), 1) << table << ": " << run.err;
    EXPECT_NE(run.err.find("ours.db"), std::string::npos) << table << ": " << run.err;
    // A page read as an empty table is no failure of SQLite's to quote.
    EXPECT_EQ(run.err.find("not an error"), std::string::npos) << table << ": " << run.err;
    EXPECT_TRUE(testing_support::read_bytes(path) == bytes) << table << ": the file was changed";
  }
  // The tables other than the students' first all lie past page 2.
  EXPECT_EQ(tried.size(), 5u);
}

// Another program holding a write transaction on the database past the
// busy timeout: the change a running session makes is a failed commit,
// its failure shown and no success, the entry screen then gives way to the
// main menu, and neither the tables nor the database hold the change.
TEST(Database, AWriterHoldingTheDatabasePastTheBusyTimeoutMakesAChangeAFailedCommit) {
  ProgramDir dir;
  const std::vector<std::string> args = {"-d", "office.db"};
  ASSERT_EQ(dir.run(Invocation{.args = args, .input = base_session}).exit_status, 0);
  const std::string before = dir.run(Invocation{.args = args, .input = look_session}).out;

  PipePartner session(dir, args);
  ASSERT_TRUE(session.wait_for_screen(expected::home_menu));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path() + "/office.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(other);
  session.answer("1\n1\nS4 d m 20 cs c1 104\n");
  // The commit waits out the timeout, then fails.
  const bool paused = session.wait_for_screen(expected::write_failed_line + expected::pause_prompt);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  ASSERT_TRUE(paused) << session.seen().substr(
      session.seen().size() > 600 ? session.seen().size() - 600 : 0);
  EXPECT_EQ(count_of(session.seen(), "录入成功"), 0);
  session.answer("\n");
  ASSERT_TRUE(session.wait_for_screen(expected::home_menu));
  // The list shows the records as they were.
  session.answer("1\n3\n3\n4\n5\n");
  EXPECT_EQ(session.exit_status(), 0);
  EXPECT_EQ(count_of(session.seen(), "S4"), 0) << "the failed entry is in the list";
  EXPECT_EQ(count_of(session.seen(), "\tS3\t"), 1);
  EXPECT_EQ(dir.run(Invocation{.args = args, .input = look_session}).out, before);
}

}  // namespace
