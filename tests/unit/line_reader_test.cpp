// The reader that splits typed input into lines: whole lines whatever the
// blocks the input arrives in, the line limit, and the pause's skip of one
// line of any length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line_reader.h"

namespace {

using console::LineReader;
using console::max_line_bytes;

// Input handed out in blocks of at most `block` bytes, as a pipe might.
// The longest request it was given tells how much the reader buffers.
class ChunkedSource : public console::ByteSource {
 public:
  ChunkedSource(std::string text, std::size_t block) : text_(std::move(text)), block_(block) {}
  std::size_t read_some(std::span<char> buffer) override {
    std::size_t n = std::min({buffer.size(), block_, text_.size() - next_});
    std::memcpy(buffer.data(), text_.data() + next_, n);
    next_ += n;
    reads_ += 1;
    return n;
  }
  int reads() const { return reads_; }

 private:
  std::string text_;
  std::size_t block_;
  std::size_t next_ = 0;
  int reads_ = 0;
};

// A very long run of one byte followed by a tail, made as it is read, so
// that no test holds the whole input.
class LongSource : public console::ByteSource {
 public:
  LongSource(std::size_t run, std::string tail) : run_(run), tail_(std::move(tail)) {}
  std::size_t read_some(std::span<char> buffer) override {
    std::size_t n = 0;
    if (given_ < run_) {
      n = std::min(buffer.size(), run_ - given_);
      std::memset(buffer.data(), 'x', n);
      given_ += n;
    }
    while (n < buffer.size() && given_ < run_ + tail_.size()) buffer[n++] = tail_[given_++ - run_];
    largest_request_ = std::max(largest_request_, buffer.size());
    return n;
  }
  std::size_t largest_request() const { return largest_request_; }

 private:
  std::size_t run_;
  std::string tail_;
  std::size_t given_ = 0;
  std::size_t largest_request_ = 0;
};

// Every outcome of next() until the input ends: a line as its text, a
// skipped line as "<too long>".
std::vector<std::string> all_lines(LineReader& reader) {
  std::vector<std::string> out;
  for (;;) {
    std::string_view line;
    switch (reader.next(line)) {
      case LineReader::Got::line: out.emplace_back(line); break;
      case LineReader::Got::too_long: out.emplace_back("<too long>"); break;
      case LineReader::Got::ended: return out;
    }
  }
}

TEST(LineReader, LinesComeWholeWhateverBlocksTheInputArrivesIn) {
  const std::string input = "1\n\nab cd\r\n\xd1\xa7\xba\xc5 x\nlast";
  const std::vector<std::string> expected = {"1\n", "\n", "ab cd\r\n", "\xd1\xa7\xba\xc5 x\n",
                                             "last"};
  for (std::size_t block : {1u, 2u, 3u, 7u, 65536u}) {
    ChunkedSource source(input, block);
    LineReader reader(source);
    EXPECT_EQ(all_lines(reader), expected) << "blocks of " << block;
  }
  ChunkedSource empty("", 5);
  LineReader reader(empty);
  EXPECT_TRUE(all_lines(reader).empty());
}

TEST(LineReader, ALineLongerThanTheLimitIsSkippedWholeAndTheNextOneComes) {
  const std::string at_limit(max_line_bytes, 'a');
  const std::string past_limit(max_line_bytes + 1, 'b');
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"exactly the limit", at_limit + "\nnext\n", {at_limit + "\n", "next\n"}},
      {"the limit, ended by CR LF", at_limit + "\r\nnext\n", {at_limit + "\r\n", "next\n"}},
      {"one byte more", past_limit + "\nnext\n", {"<too long>", "next\n"}},
      {"one byte more, CR LF", past_limit + "\r\nnext\n", {"<too long>", "next\n"}},
      {"two in a row",
       past_limit + "\n" + past_limit + "\nnext",
       {"<too long>", "<too long>", "next"}},
      {"the last line, without a break", "first\n" + past_limit, {"first\n", "<too long>"}},
      {"the last line at the limit", "first\n" + at_limit, {"first\n", at_limit}},
      {"far past the limit",
       std::string(5 * max_line_bytes, 'c') + "\nnext\n",
       {"<too long>", "next\n"}},
  };
  for (const Case& c : cases) {
    for (std::size_t block : {4096u, 65536u, 100000u}) {
      ChunkedSource source(c.input, block);
      LineReader reader(source);
      EXPECT_EQ(all_lines(reader), c.lines) << c.what << ", blocks of " << block;
    }
  }
}

TEST(LineReader, AnyLengthOfLineIsSkippedWithoutBeingStored) {
  // 200 MB of one line: the reader asks for no more than its one buffer
  // holds, and finds the line after it.
  LongSource source(200u << 20, "\n5\n");
  LineReader reader(source);
  std::string_view line;
  EXPECT_EQ(reader.next(line), LineReader::Got::too_long);
  ASSERT_EQ(reader.next(line), LineReader::Got::line);
  EXPECT_EQ(line, "5\n");
  EXPECT_EQ(reader.next(line), LineReader::Got::ended);
  EXPECT_LE(source.largest_request(), max_line_bytes + 1 + LineReader::block_bytes);
}

TEST(LineReader, SkipLineTakesOneLineOfAnyLength) {
  struct Case {
    const char* what;
    std::string input;
    bool skipped;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"a short line", "key\nnext\n", true, {"next\n"}},
      {"an empty line", "\nnext\n", true, {"next\n"}},
      {"a line far past the limit",
       std::string(3 * max_line_bytes, 'k') + "\nnext\n",
       true,
       {"next\n"}},
      {"the last line, without a break", "key", true, {}},
      {"nothing left", "", false, {}},
  };
  for (const Case& c : cases) {
    ChunkedSource source(c.input, 4096);
    LineReader reader(source);
    EXPECT_EQ(reader.skip_line(), c.skipped) << c.what;
    EXPECT_EQ(all_lines(reader), c.after) << c.what;
  }
}

TEST(LineReader, PendingBytesAreTakenPieceByPiece) {
  ChunkedSource source("ab\ncd\n", 64);
  LineReader reader(source);
  EXPECT_EQ(reader.pending(), "");
  ASSERT_TRUE(reader.read_more());
  EXPECT_EQ(reader.pending(), "ab\ncd\n");
  reader.consume(1);  // a key taken at a pause
  EXPECT_EQ(all_lines(reader), (std::vector<std::string>{"b\n", "cd\n"}));
  EXPECT_FALSE(reader.read_more());
}

TEST(LineReader, InputAlreadyThereIsReadInLargeBlocks) {
  std::string input;
  for (int n = 0; n < 100000; ++n) input += "1\n";
  ChunkedSource source(input, 1 << 20);
  LineReader reader(source);
  EXPECT_EQ(all_lines(reader).size(), 100000u);
  // 200,000 bytes in blocks of at least 64 KiB, and the read that finds
  // the end.
  EXPECT_LE(source.reads(), 5);
}

}  // namespace
