// The UTF-8 edge in-process: the streaming GBK -> UTF-8 converter, and the
// POSIX console over pipes with a tiny output queue, converting typed UTF-8
// lines to GBK and dropping lines that GBK cannot hold.
//
// Plain literals in this file are GBK (the compiler's execution charset);
// u8 literals are UTF-8, which makes every expected terminal byte
// independent of the converter under test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <future>  // also brings the clocks; <chrono> itself holds text GBK lacks
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/installed.h"
#include "console/read.h"
#include "platform/gbk_edge.h"
#include "platform/posix_console.h"
#include "script_console.h"

namespace {

std::string u8s(std::u8string_view text) { return std::string(text.begin(), text.end()); }

const std::string message_utf8 = u8s(u8"输入含有GBK无法表示的字符，该行已忽略。\n");

// A byte that can only continue a UTF-8 character, never start one.
bool continues_utf8(char ch) { return (static_cast<unsigned char>(ch) & 0xc0) == 0x80; }

// Text the terminal can show so far: a prefix of the whole that stops
// between characters.
::testing::AssertionResult whole_characters_of(const std::string& expected,
                                               const std::string& so_far) {
  if (expected.compare(0, so_far.size(), so_far) != 0 || so_far.size() > expected.size())
    return ::testing::AssertionFailure() << "not a prefix of the expected text: " << so_far;
  if (so_far.size() < expected.size() && continues_utf8(expected[so_far.size()]))
    return ::testing::AssertionFailure()
        << "ends inside a character after " << so_far.size() << " bytes";
  return ::testing::AssertionSuccess();
}

struct GbkUtf8 {
  std::string_view gbk;
  std::u8string_view utf8;
};

const GbkUtf8 texts[] = {
    {"\n-------------------------欢迎进入Veltharnovia学生选课系统！----------------------",
     u8"\n-------------------------欢迎进入Veltharnovia学生选课系统！----------------------"},
    {"学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式",
     u8"学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式"},
    {"\x1b[H\x1b[2J\x1b[3J请按任意键继续. . .", u8"\x1b[H\x1b[2J\x1b[3J请按任意键继续. . ."},
    {"张三李四", u8"张三李四"},  // nothing but two-byte characters
};

TEST(GbkToUtf8, ACharacterSplitBetweenTwoChunksComesOutWhole) {
  for (const GbkUtf8& t : texts) {
    const std::string expected = u8s(t.utf8);
    for (std::size_t cut = 0; cut <= t.gbk.size(); ++cut) {
      console::GbkToUtf8 to_utf8;
      std::string first = to_utf8.convert(t.gbk.substr(0, cut));
      EXPECT_TRUE(whole_characters_of(expected, first)) << "cut at " << cut;
      EXPECT_EQ(first + to_utf8.convert(t.gbk.substr(cut)), expected) << "cut at " << cut;
    }
  }
}

TEST(GbkToUtf8, OneByteAtATime) {
  for (const GbkUtf8& t : texts) {
    console::GbkToUtf8 to_utf8;
    std::string out;
    for (char b : t.gbk) {
      out += to_utf8.convert(std::string_view(&b, 1));
      EXPECT_TRUE(whole_characters_of(u8s(t.utf8), out));
    }
    EXPECT_EQ(out, u8s(t.utf8));
  }
}

TEST(GbkToUtf8, ABytePastGbkShowsAsReplacementAndTheRestStillConverts) {
  const std::string fffd = u8s(u8"\uFFFD");
  struct Case {
    std::string_view gbk;
    std::string utf8;
  };
  const Case cases[] = {
      {"\xff", fffd},
      {"\x81\x7f", fffd + "\x7f"},  // a lead byte whose second byte cannot follow it
      {"A\xff"
       "B",
       "A" + fffd + "B"},
      {"\xff学号", fffd + u8s(u8"学号")},
      {"学\xff号", u8s(u8"学") + fffd + u8s(u8"号")},
  };
  for (const Case& c : cases) {
    console::GbkToUtf8 to_utf8;
    EXPECT_EQ(to_utf8.convert(c.gbk), c.utf8);
  }
}

TEST(Utf8ToGbk, ALineOfUtf8BecomesItsGbkBytes) {
  EXPECT_EQ(console::utf8_to_gbk(u8s(u8"张三 男 计算机\r\n")), "张三 男 计算机\r\n");
  EXPECT_EQ(console::utf8_to_gbk(u8s(u8"！：，。")), "！：，。");
  EXPECT_EQ(console::utf8_to_gbk("abc 123\n"), "abc 123\n");
  EXPECT_EQ(console::utf8_to_gbk(""), "");
}

// ---------------------------------------------------------------------------
// The POSIX console over pipes.

struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    if (pipe(fds) == 0) {
      read_end = fds[0];
      write_end = fds[1];
    }
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void close_read() {
    if (read_end >= 0) close(read_end);
    read_end = -1;
  }
  void close_write() {
    if (write_end >= 0) close(write_end);
    write_end = -1;
  }
  void put(std::string_view bytes) const {
    while (!bytes.empty()) {
      ssize_t n = ::write(write_end, bytes.data(), bytes.size());
      ASSERT_GT(n, 0);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // Whatever is in the pipe now, without waiting.
  std::string take_available() const {
    std::string out;
    char buffer[4096];
    pollfd p{read_end, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      ssize_t n = ::read(read_end, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
  // Reads until `out` ends with `tail`, for at most ten seconds.
  bool wait_for_tail(std::string& out, std::string_view tail) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::string_view(out).ends_with(tail)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{read_end, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      ssize_t n = ::read(read_end, buffer, sizeof buffer);
      if (n <= 0) return false;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
};

// The console catches the stop signals of the process it runs in; a test
// process gets its own handlers back afterwards, and the screens' console is
// never left pointing at a console that is gone.
class PosixConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t k = 0; k < stop_signals.size(); ++k)
      sigaction(stop_signals[k], nullptr, &saved_[k]);
  }
  void TearDown() override {
    console::use(idle_);
    for (std::size_t k = 0; k < stop_signals.size(); ++k)
      sigaction(stop_signals[k], &saved_[k], nullptr);
  }

  static constexpr std::array<int, 3> stop_signals{SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, 3> saved_{};
  console::ScriptConsole idle_{""};
};

TEST_F(PosixConsoleTest, TinyOutputQueueSendsWholeUtf8Characters) {
  std::string gbk, expected;
  for (const GbkUtf8& t : texts) {
    gbk += t.gbk;
    expected += u8s(t.utf8);
  }
  // Writes of several sizes, so that characters are split both by the
  // screens' writes and by the queue's capacity.
  const std::size_t write_sizes[] = {1, 2, 3, 7};
  for (std::size_t capacity : {1u, 2u, 3u, 5u, 4096u}) {
    Pipe in, out;  // input is never read here, but is no terminal either
    ASSERT_EQ(fcntl(out.read_end, F_SETFL, O_NONBLOCK), 0);
    std::string seen;
    {
      console::PosixConsole terminal(in.read_end, out.write_end, console::Encoding::utf8, capacity);
      std::size_t pos = 0;
      for (std::size_t k = 0; pos < gbk.size(); ++k) {
        std::size_t n = std::min(write_sizes[k % 4], gbk.size() - pos);
        terminal.write(std::string_view(gbk).substr(pos, n));
        pos += n;
        seen += out.take_available();
        ASSERT_TRUE(whole_characters_of(expected, seen)) << "capacity " << capacity;
        // A full queue goes out without waiting for a flush: less than the
        // capacity stays queued, and at most one byte of a split character.
        std::optional<std::string> sent = console::utf8_to_gbk(seen);
        ASSERT_TRUE(sent.has_value());
        if (capacity < gbk.size())
          EXPECT_GE(sent->size() + capacity, pos) << capacity;
        else
          EXPECT_EQ(seen, "") << "sent before the queue was full";
      }
      terminal.flush();
      seen += out.take_available();
    }
    EXPECT_EQ(seen, expected) << "capacity " << capacity;
  }
}

TEST_F(PosixConsoleTest, InGbkModeOutputBytesPassUnchanged) {
  const std::string gbk = std::string(texts[0].gbk) + "\xff\x80" + std::string(texts[1].gbk);
  for (std::size_t capacity : {1u, 3u, 4096u}) {
    Pipe in, out;
    {
      console::PosixConsole terminal(in.read_end, out.write_end, console::Encoding::gbk, capacity);
      for (char b : gbk) terminal.write(std::string_view(&b, 1));
    }  // the console flushes when it ends
    EXPECT_EQ(out.take_available(), gbk) << "capacity " << capacity;
  }
}

// Every word the reads take from the console, until input ends.
std::vector<std::string> words_read(console::PosixConsole& terminal) {
  console::use(terminal);
  std::vector<std::string> words;
  while (std::optional<std::string> w = console::read_word()) words.push_back(*w);
  return words;
}

TEST_F(PosixConsoleTest, TypedUtf8ReachesTheReadsAsGbk) {
  Pipe in, out;
  in.put(u8s(u8"张三 男\r\n计算机\t一班\n\n2024001"));
  in.close_write();
  console::PosixConsole terminal(in.read_end, out.write_end, console::Encoding::utf8, 3);
  EXPECT_EQ(words_read(terminal),
            (std::vector<std::string>{"张三", "男", "计算机", "一班", "2024001"}));
  terminal.flush();
  EXPECT_EQ(out.take_available(), "");  // no line was refused
}

TEST_F(PosixConsoleTest, ALineGbkCannotHoldIsDroppedWhole) {
  struct Case {
    const char* what;
    std::string typed;  // before a good line "李四"
    int dropped;
  };
  const Case cases[] = {
      {"emoji", u8s(u8"\U0001F600\n"), 1},
      {"emoji after good text", u8s(u8"张三 \U0001F600 男\n"), 1},
      {"character outside GBK", u8s(u8"\u0E01\n"), 1},  // a Thai letter
      {"invalid byte", "\xff\xfe\n", 1},
      {"lone continuation byte", "ab\x80\n", 1},
      {"character cut short", "\xe5\xbc\n", 1},
      {"overlong form", "\xc0\xaf\n", 1},
      {"surrogate", "\xed\xa0\x80\n", 1},
      {"GBK bytes typed raw", "张三\n", 1},
      {"two bad lines", u8s(u8"\U0001F600\n") + "\xff\n", 2},
  };
  for (const Case& c : cases) {
    Pipe in, out;
    in.put(c.typed + u8s(u8"李四\n"));
    in.close_write();
    console::PosixConsole terminal(in.read_end, out.write_end, console::Encoding::utf8, 3);
    EXPECT_EQ(words_read(terminal), std::vector<std::string>{"李四"}) << c.what;
    terminal.flush();
    std::string messages;
    for (int k = 0; k < c.dropped; ++k) messages += message_utf8;
    EXPECT_EQ(out.take_available(), messages) << c.what;
  }
}

TEST_F(PosixConsoleTest, ABadLastLineIsDroppedAndInputEnds) {
  for (std::string typed : {std::string("\xff"), u8s(u8"\U0001F600")}) {
    Pipe in, out;
    in.put(typed);  // no line break: the last line of the input
    in.close_write();
    console::PosixConsole terminal(in.read_end, out.write_end, console::Encoding::utf8);
    EXPECT_TRUE(words_read(terminal).empty());
    terminal.flush();
    EXPECT_EQ(out.take_available(), message_utf8);
  }
}

TEST_F(PosixConsoleTest, AfterADroppedLineTheReadWaitsForTheNextLine) {
  Pipe in, out;
  console::PosixConsole terminal(in.read_end, out.write_end, console::Encoding::utf8);
  in.put(u8s(u8"\U0001F600\n"));
  std::future<std::string> line = std::async(std::launch::async, [&terminal] {
    std::string gbk;
    return terminal.next_line(gbk) ? gbk : std::string("<input ended>");
  });
  // Should a check fail early, input ends, so the read and its thread end.
  struct EndInput {
    Pipe& in;
    ~EndInput() { in.close_write(); }
  } end_input{in};
  std::string shown;
  ASSERT_TRUE(out.wait_for_tail(shown, message_utf8)) << shown;
  EXPECT_EQ(shown, message_utf8);
  // Nothing else has been typed, so the read must still be waiting.
  EXPECT_EQ(line.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  in.put(u8s(u8"王五\n"));
  ASSERT_EQ(line.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(line.get(), "王五\n");
}

TEST_F(PosixConsoleTest, InGbkModeTypedBytesPassUnchanged) {
  Pipe in, out;
  in.put("张三 \xff\xfe " + u8s(u8"李四") + "\n");
  in.close_write();
  console::PosixConsole terminal(in.read_end, out.write_end, console::Encoding::gbk);
  EXPECT_EQ(words_read(terminal), (std::vector<std::string>{"张三", "\xff\xfe", u8s(u8"李四")}));
  terminal.flush();
  EXPECT_EQ(out.take_available(), "");
}

TEST_F(PosixConsoleTest, OnAPipeAPauseTakesOneWholeLineWhateverItHolds) {
  Pipe in, out;
  // The pause's line is not valid UTF-8; as a key it is not refused.
  in.put(u8s(u8"1 张三\n") + "\xff key\n" + u8s(u8"李四\n"));
  in.close_write();
  console::PosixConsole terminal(in.read_end, out.write_end, console::Encoding::utf8);
  console::use(terminal);
  ASSERT_EQ(console::read_number().value, 1);
  ASSERT_TRUE(terminal.wait_key());
  EXPECT_EQ(console::read_word(), "张三");  // the rest of the current line stays
  EXPECT_EQ(console::read_word(), "李四");
  EXPECT_FALSE(terminal.wait_key());  // input has ended
  terminal.flush();
  EXPECT_EQ(out.take_available(), "");
}

TEST(EncodingFromLocale, Utf8OnlyForAUtf8Codeset) {
  struct Case {
    const char* locale;
    console::Encoding encoding;
  };
  const Case cases[] = {
      {"C", console::Encoding::gbk},
      {"POSIX", console::Encoding::gbk},
      {"C.UTF-8", console::Encoding::utf8},
      // Not installed here, but they still name what the terminal speaks.
      {"xx_NOWHERE.UTF-8", console::Encoding::utf8},
      {"xx_NOWHERE.utf8", console::Encoding::utf8},
      {"xx_NOWHERE.GBK", console::Encoding::gbk},
  };
  const char* before = std::getenv("LC_ALL");
  std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  for (const Case& c : cases) {
    setenv("LC_ALL", c.locale, 1);
    EXPECT_EQ(console::encoding_from_locale(), c.encoding) << c.locale;
  }
  if (saved)
    setenv("LC_ALL", saved->c_str(), 1);
  else
    unsetenv("LC_ALL");
  std::setlocale(LC_CTYPE, "C");
}

}  // namespace
