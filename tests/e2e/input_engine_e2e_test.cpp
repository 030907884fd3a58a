// The real program's input and output engine: every screen reaches a
// partner on plain pipes before the program waits for its answer; a typed
// line past 65,536 bytes is dropped whole with a message, in the C and the
// UTF-8 locale, at a menu and inside an entry, while a pause takes a line
// of any length as its key; and no line, however long, makes the program
// hold it in memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "encodings.h"
#include "expected_records.h"
#include "expected_texts.h"
#include "pipe_partner.h"
#include "run_program.h"
#include "sanitizers.h"
#include "scripted_session.h"

namespace {

using testing_support::PipePartner;
using testing_support::ProgramDir;
using testing_support::ProgramRun;
using testing_support::readable;

using namespace expected;

using testing_support::u8s;

const std::string dropped = std::string(line_too_long) + "\n";

TEST(PipePartner, EveryScreenArrivesBeforeTheProgramWaits) {
  ProgramDir dir;
  PipePartner p(dir);
  std::string shown = start + home_menu;
  ASSERT_TRUE(p.wait_for_screen(shown));
  p.answer("1\n");
  ASSERT_TRUE(p.wait_for_screen(shown += cls + student_menu));
  p.answer("1\n");
  ASSERT_TRUE(p.wait_for_screen(shown += cls + student_titles_line));
  p.answer(typed(zhang));
  ASSERT_TRUE(p.wait_for_screen(shown += entry_question));
  p.answer("n\n");
  ASSERT_TRUE(p.wait_for_screen(shown += cls + home_menu));
  p.answer("4\n");
  ASSERT_TRUE(p.wait_for_screen(shown += cls + statistics(1, 0, {}) + pause_prompt));
  p.answer("\n");
  ASSERT_TRUE(p.wait_for_screen(shown += "\n" + cls + home_menu));
  p.answer("5\n");
  EXPECT_EQ(p.exit_status(), 0);
  EXPECT_EQ(p.seen(), shown + bye_and_reset) << readable(p.seen());
}

// --- The line limit ----------------------------------------------------------

// A line of `length` bytes before its line break: `first`, then spaces.
std::string line_of(std::size_t length, const std::string& first) {
  return first + std::string(length - first.size(), ' ') + "\n";
}

TEST(LineLimit, AtTheMainMenuALineOneBytePastTheLimitIsDroppedWhole) {
  struct Case {
    const char* what;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"65,536 bytes: an ordinary answer", line_of(65536, "5"), start + home_menu + bye_and_reset},
      {"65,536 bytes and CR LF", line_of(65536, "5").insert(65536, "\r"),
       start + home_menu + bye_and_reset},
      // Had its "1" been read, the student menu would follow.
      {"65,537 bytes: dropped, the next line answers", line_of(65537, "1") + "5\n",
       start + home_menu + dropped + bye_and_reset},
      {"a number of 65,536 digits still saturates", std::string(65536, '9') + "\n",
       start + home_menu + bye_and_reset},
      {"dropped as the last line of the input", line_of(65537, "1").substr(0, 65537),
       start + home_menu + dropped + reset},
  };
  for (const Case& c : cases) {
    ProgramDir dir;
    ProgramRun run = dir.run(c.input);
    EXPECT_EQ(run.exit_status, 0) << c.what;
    EXPECT_EQ(run.out, c.expected) << c.what << "\n" << readable(run.out);
  }
}

TEST(LineLimit, InsideAnEntryTheRecordGoesOnWithTheNextLine) {
  ProgramDir dir;
  // The student's first three words, a line far too long, the other four.
  ProgramRun run =
      dir.run("1\n1\n2023001 张三 男\n" + line_of(100000, "x") + "19 计算机 一班 1380001\nn\n5\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out,
            start + home_menu + cls + student_menu + cls + student_titles_line + dropped +
                entry_question + cls + home_menu + bye_and_reset)
      << readable(run.out);
  EXPECT_EQ(dir.file("student.txt"), file_of({zhang}));
}

TEST(LineLimit, APauseTakesALineOfAnyLengthAsItsKeyWithoutAMessage) {
  ProgramDir dir;
  ProgramRun run = dir.run("4\n" + line_of(200000, "k") + "5\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(
      run.out,
      start + home_menu + cls + statistics(0, 0, {}) + paused + cls + home_menu + bye_and_reset)
      << readable(run.out);
}

TEST(LineLimit, InUtf8TheLimitCountsTheBytesAsTyped) {
  // 21,845 Chinese characters: 65,535 bytes of UTF-8, but only 43,690 of
  // GBK. With the "5" before them the line is at the limit; one space more
  // is past it.
  std::string chinese;
  for (int n = 0; n < 21845; ++n) chinese += u8s(u8"中");
  const std::string dropped_utf8 = u8s(u8"输入行过长（最多65536字节），该行已忽略。\n");
  ProgramDir at_limit, past_limit;
  ProgramRun ok = at_limit.run("5" + chinese + "\n", "C.UTF-8");
  ProgramRun refused = past_limit.run("5" + chinese + " \n5\n", "C.UTF-8");
  EXPECT_EQ(ok.exit_status, 0);
  EXPECT_EQ(refused.exit_status, 0);
  EXPECT_EQ(ok.out.find(dropped_utf8), std::string::npos);
  EXPECT_TRUE(ok.out.ends_with(u8s(u8"请输入：") + cls + cls + "BYE!" + reset));
  // The same screens, with the message where the long line was.
  std::string expected = ok.out;
  expected.insert(expected.size() - (cls + cls + "BYE!" + reset).size(), dropped_utf8);
  EXPECT_EQ(refused.out, expected);
}

// --- Memory ------------------------------------------------------------------

// Writes `bytes` of `fill` after `head` and before `tail` to path, a block
// at a time.
void write_long_input(const std::string& path, const std::string& head, std::size_t bytes,
                      const std::string& tail) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(head.data(), 1, head.size(), f);
  const std::string block(1 << 20, 'w');
  for (std::size_t left = bytes; left > 0;) {
    std::size_t n = std::min(left, block.size());
    std::fwrite(block.data(), 1, n, f);
    left -= n;
  }
  std::fwrite(tail.data(), 1, tail.size(), f);
  std::fclose(f);
}

TEST(LineMemory, AWordOfFiftyMegabytesInAnEntryTakesNoMoreMemoryThanAShortSession) {
  if (testing_support::address_sanitized)
    GTEST_SKIP() << testing_support::no_peak_memory_under_asan;
  ProgramDir dir;
  const std::string input = dir.path() + ".input";
  write_long_input(input, "1\n1\n2023001 张三 男\n", 50u << 20, "\n19 计算机 一班 1380001\nn\n5\n");
  testing_support::RunOptions quiet;
  quiet.stdout_to = "/dev/null";
  quiet.measure_peak_memory = true;
  ProgramRun long_word = dir.run_file(input, quiet);
  std::remove(input.c_str());
  ProgramRun short_session = dir.run("1\n1\n" + typed(zhang) + "n\n5\n", quiet);
  ASSERT_EQ(long_word.exit_status, 0);
  ASSERT_EQ(short_session.exit_status, 0);
  EXPECT_LE(long_word.max_rss_kib, short_session.max_rss_kib + 1024)
      << "50 MB word: " << long_word.max_rss_kib
      << " KiB, short session: " << short_session.max_rss_kib << " KiB";
  EXPECT_LT(long_word.max_rss_kib, 8 * 1024) << "a few hundred KiB of buffers at most";
  // The line of the long word was dropped; the record came from the lines
  // around it.
  EXPECT_EQ(dir.file("student.txt"), file_of({zhang}));
}

}  // namespace
