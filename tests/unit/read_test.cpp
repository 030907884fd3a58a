// The reads that every screen relies on: what each one takes from the typed
// lines and what it leaves for the next read.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/input.h"
#include "console/installed.h"
#include "console/read.h"
#include "script_console.h"

namespace {

using console::NumberRead;

class Reads : public ::testing::Test {
 protected:
  void type(const std::string& input) {
    script_ = std::make_unique<console::ScriptConsole>(input);
    console::use(*script_);
  }
  // What the next word read gives, or "<end>".
  std::string next_word() { return console::read_word().value_or("<end>"); }

  std::unique_ptr<console::ScriptConsole> script_;
};

TEST_F(Reads, NumbersSkipWhiteSpaceAndLineBreaksAndStopAfterTheDigits) {
  struct Case {
    const char* input;
    NumberRead::Status status;
    std::int32_t value;
    const char* next;  // the word that follows, or "<end>"
  };
  const Case cases[] = {
      {"3\n", NumberRead::Status::number, 3, "<end>"},
      {"   \n\t\n  42abc\n", NumberRead::Status::number, 42, "abc"},
      {"-1\n", NumberRead::Status::number, -1, "<end>"},
      {"+7 x\n", NumberRead::Status::number, 7, "x"},
      {"2147483647\n", NumberRead::Status::number, 2147483647, "<end>"},
      {"99999999999\n", NumberRead::Status::number, 2147483647, "<end>"},
      {"-99999999999\n", NumberRead::Status::number, -2147483647 - 1, "<end>"},
      // Past 2^32 and 2^64 by a little: a read that wrapped around would
      // give a small number.
      {"4294967298\n", NumberRead::Status::number, 2147483647, "<end>"},
      {"18446744073709551617 x\n", NumberRead::Status::number, 2147483647, "x"},
      {"-18446744073709551615\n", NumberRead::Status::number, -2147483647 - 1, "<end>"},
      {"79228162514264337593543950339\n", NumberRead::Status::number, 2147483647, "<end>"},
      {"000000000000000000000012\n", NumberRead::Status::number, 12, "<end>"},
      {"abc\n", NumberRead::Status::not_a_number, 0, "abc"},
      {"- 5\n", NumberRead::Status::not_a_number, 0, "5"},
      {"\n\n", NumberRead::Status::ended, 0, "<end>"},
      {"", NumberRead::Status::ended, 0, "<end>"},
      {"1\r\n", NumberRead::Status::number, 1, "<end>"},
  };
  for (const Case& c : cases) {
    type(c.input);
    NumberRead r = console::read_number();
    EXPECT_EQ(r.status, c.status) << c.input;
    if (c.status == NumberRead::Status::number) {
      EXPECT_EQ(r.value, c.value) << c.input;
    }
    EXPECT_EQ(next_word(), c.next) << c.input;
  }
}

TEST_F(Reads, WordsRunToWhiteSpaceAcrossLines) {
  type("  S1\t张三\n\n  男\v20\f计算机\r\n");
  for (const char* expected : {"S1", "张三", "男", "20", "计算机", "<end>"})
    EXPECT_EQ(next_word(), expected);
}

TEST_F(Reads, AWordLeavesTheWhiteSpaceAfterItUnread) {
  type("abc def\n");
  EXPECT_EQ(next_word(), "abc");
  EXPECT_EQ(console::read_char(), ' ');
}

TEST_F(Reads, ACharacterIsTheVeryNextByteLineBreaksIncluded) {
  type("y\n\nxz");
  EXPECT_EQ(console::read_char(), 'y');
  EXPECT_EQ(console::read_char(), '\n');
  EXPECT_EQ(console::read_char(), '\n');
  EXPECT_EQ(console::read_char(), 'x');
  EXPECT_EQ(console::read_char(), 'z');
  EXPECT_EQ(console::read_char(), std::nullopt);
}

TEST_F(Reads, FlushDiscardsTheRestOfTheCurrentLineOnlyAndNeverWaits) {
  type("1 2 3\n4 5\n");
  ASSERT_EQ(console::read_number().value, 1);
  console::flush_input();
  console::flush_input();  // nothing left: still takes nothing from the next line
  EXPECT_EQ(next_word(), "4");
  EXPECT_EQ(next_word(), "5");
}

TEST_F(Reads, FlushBeforeAnyLineWasFetchedTakesNothing) {
  type("word\n");
  console::flush_input();
  EXPECT_EQ(next_word(), "word");
}

TEST_F(Reads, SkipCharDropsOneCharacterOfTheCurrentOrTheNextLine) {
  type("1\n  S2\n");
  ASSERT_EQ(console::read_number().value, 1);
  ASSERT_EQ(console::skip_char(), console::Flow::go_on);  // the line break after the number
  EXPECT_EQ(next_word(), "S2");

  type("xS3\n");
  ASSERT_EQ(console::skip_char(),
            console::Flow::go_on);  // nothing current: the next line's first byte
  EXPECT_EQ(next_word(), "S3");

  type("");
  EXPECT_EQ(console::skip_char(), console::Flow::input_ended);
}

TEST_F(Reads, APauseTakesALineOfItsOwnAndLeavesTheCurrentOne) {
  type("1 rest\nkey line\nnext\n");
  ASSERT_EQ(console::read_number().value, 1);
  ASSERT_TRUE(script_->wait_key());
  EXPECT_EQ(next_word(), "rest");
  EXPECT_EQ(next_word(), "next");
}

}  // namespace

namespace {

TEST_F(Reads, ZeroBytesNeverReachAWord) {
  // A zero byte inside a key would let "2\0" + "2" pass for a key other
  // than "2" and then be stored as "2".
  type(
      std::string("2\0"
                  "2 x\0\n\0\n",
                  9));
  EXPECT_EQ(next_word(), "22");
  EXPECT_EQ(next_word(), "x");
  EXPECT_EQ(next_word(), "<end>");
}

}  // namespace
