// The line editor's model: keys on the line and its cursor, the lines kept
// for Up and Down, the columns characters take, and the drawing of a line
// checked on a small model of a terminal's screen.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "encodings.h"
#include "platform/drawn_line.h"
#include "platform/line_editor.h"

namespace {

using console::Encoding;
using console::LineEditor;
using console::Place;
using testing_support::u8s;
using Outcome = LineEditor::Outcome;

// Each string is the full byte sequence of one key, because press() takes one whole key at a time.
// An arrow split into its three bytes would be three other keys.
const std::string left = "\x1b[D", right = "\x1b[C", up = "\x1b[A", down = "\x1b[B";
const std::string home = "\x1b[H", end = "\x1b[F", del = "\x1b[3~", backspace = "\x7f";
const std::string ctrl_d = "\x04", ctrl_u = "\x15", ctrl_k = "\x0b";

// wcwidth answers for UTF-8 only in a UTF-8 locale.
class LineEditorTest : public ::testing::Test {
 protected:
  // A failed ASSERT here means the machine lacks the C.UTF-8 locale, and the column widths
  // expected below can't be relied on.
  static void SetUpTestSuite() { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
  // The locale belongs to the whole process, so it is put back to "C", the one a program starts
  // in, for suites that run later in the same binary.
  static void TearDownTestSuite() { std::setlocale(LC_CTYPE, "C"); }
};

// Types each key in turn; the outcome of the last one.
Outcome type(LineEditor& e, const std::vector<std::string>& keys) {
  // An empty list of keys gives unchanged. The loop does not stop at accepted or ended, so a test
  // that cares about an earlier outcome must press that key itself.
  Outcome last = Outcome::unchanged;
  for (const std::string& k : keys) last = e.press(k);
  return last;
}

struct Edit {
  const char* what;
  Encoding encoding;
  std::vector<std::string> keys;
  std::string text;    // the line after the keys
  // A GBK pair counts 2 here and a Chinese character in UTF-8 counts 3, so the same edit leaves
  // different cursors in the two encodings.
  std::size_t cursor;  // in bytes
};

TEST_F(LineEditorTest, KeysEditTheLineByWholeCharacters) {
  const std::string zhang = "张", san = "三", li = "李";  // GBK
  const std::string u_zhang = u8s(u8"张"), u_san = u8s(u8"三"), u_li = u8s(u8"李");
  const std::string e_acute = u8s(u8"e\u0301");  // e and a combining accent
  const Edit edits[] = {
      {"a key typed at the cursor", Encoding::gbk, {"S", "1", left, "0"}, "S01", 2},
      {"Right at the end stays", Encoding::gbk, {"a", right}, "a", 1},
      {"Left at the start stays", Encoding::gbk, {"a", left, left, "b"}, "ba", 1},
      {"Home and End", Encoding::gbk, {"b", "c", home, "a", end, "d"}, "abcd", 4},
      {"the other Home and End", Encoding::gbk, {"b", "\x1b[1~", "a", "\x1b[4~", "c"}, "abc", 3},
      {"Ctrl-A and Ctrl-E", Encoding::gbk, {"b", "\x01", "a", "\x05", "c"}, "abc", 3},
      {"Ctrl-Left goes to the word's start",
       Encoding::gbk,
       {"a", "b", " ", "c", "d", "\x1b[1;5D", "x"},
       "ab xcd",
       4},
      {"Backspace before the cursor", Encoding::gbk, {"a", "b", "c", left, backspace}, "ac", 1},
      {"Backspace at the start", Encoding::gbk, {"a", home, backspace}, "a", 0},
      {"Delete under the cursor", Encoding::gbk, {"a", "b", home, del}, "b", 0},
      {"Ctrl-D mid-line deletes", Encoding::gbk, {"a", "b", home, ctrl_d}, "b", 0},
      {"Ctrl-D at the end of a line", Encoding::gbk, {"a", ctrl_d}, "a", 1},
      {"Ctrl-U removes all before", Encoding::gbk, {"a", "b", "c", left, ctrl_u}, "c", 0},
      {"Ctrl-K removes all after", Encoding::gbk, {"a", "b", "c", left, left, ctrl_k}, "a", 1},
      {"Tab is typed", Encoding::gbk, {"a", "\t", "b"}, "a\tb", 3},
      {"a GBK pair moves whole", Encoding::gbk, {zhang, san, li, left, backspace}, zhang + li, 2},
      {"a GBK pair deletes whole", Encoding::gbk, {zhang, san, home, del}, san, 0},
      {"UTF-8 moves whole",
       Encoding::utf8,
       {u_zhang, u_san, u_li, left, backspace},
       u_zhang + u_li,
       3},
      {"a mark moves with its letter",
       Encoding::utf8,
       {"e", u8s(u8"\u0301"), "x", left, backspace},
       "x",
       0},
      {"Delete takes a letter and its mark", Encoding::utf8, {e_acute, home, del}, "", 0},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    LineEditor editor(e.encoding, 100);
    editor.start();
    type(editor, e.keys);
    EXPECT_EQ(editor.text(), e.text);
    EXPECT_EQ(editor.cursor(), e.cursor);
  }
}

TEST_F(LineEditorTest, NoEscapeSequenceOrControlByteBecomesText) {
  const struct {
    const char* what;
    Encoding encoding;
    // A std::string and not a const char*, so that the NUL case keeps its one byte. As a C string
    // it would be an empty key.
    std::string key;
  } ignored[] = {
      {"F5", Encoding::gbk, "\x1b[15~"},
      {"Alt-x", Encoding::gbk, "\x1bx"},
      {"Esc alone", Encoding::gbk, "\x1b"},
      {"Insert", Encoding::gbk, "\x1b[2~"},
      {"F1", Encoding::gbk, "\x1bOP"},
      {"Ctrl-G", Encoding::gbk, "\x07"},
      {"NUL", Encoding::gbk, std::string(1, '\0')},
      {"a lone GBK lead byte", Encoding::gbk, "\x81"},
      {"0x80, no GBK", Encoding::gbk, "\x80"},
      {"0xFF, no GBK", Encoding::gbk, "\xff"},
      {"C1 control in UTF-8", Encoding::utf8, "\xc2\x85"},
      {"a UTF-8 byte alone", Encoding::utf8, "\xe4"},
      {"an overlong UTF-8 form", Encoding::utf8, "\xc0\xaf"},
      {"a surrogate in UTF-8", Encoding::utf8, "\xed\xa0\x80"},
      {"0xFF in UTF-8", Encoding::utf8, "\xff"},
  };
  for (const auto& k : ignored) {
    SCOPED_TRACE(k.what);
    LineEditor editor(k.encoding, 100);
    editor.start();
    // The cursor is left between the two letters, so a key wrongly taken as a move, a deletion or
    // text would show in either direction.
    type(editor, {"a", "b", left});
    EXPECT_EQ(editor.press(k.key), Outcome::unchanged);
    EXPECT_EQ(editor.text(), "ab");
    EXPECT_EQ(editor.cursor(), 1u);
  }
}

TEST_F(LineEditorTest, EnterEndsTheLineAndCtrlDOnAnEmptyLineEndsTheInput) {
  LineEditor editor(Encoding::gbk, 100);
  editor.start();
  EXPECT_EQ(editor.press(ctrl_d), Outcome::ended);
  // No start() comes before this: the line was empty when Ctrl-D ended the input, and the editor
  // still takes keys after it.
  EXPECT_EQ(type(editor, {"a", "\r"}), Outcome::accepted);
  editor.start();
  EXPECT_EQ(type(editor, {"a", "\n"}), Outcome::accepted);
  editor.start();
  // A line emptied by Backspace counts as empty, so here Ctrl-D ends the input instead of
  // deleting.
  EXPECT_EQ(type(editor, {"a", backspace, ctrl_d}), Outcome::ended);
  EXPECT_EQ(editor.press("\x0c"), Outcome::redraw);  // Ctrl-L
}

TEST_F(LineEditorTest, ALineTooLongIsMarkedAndNotGrown) {
  LineEditor editor(Encoding::gbk, 3);
  editor.start();
  type(editor, {"a", "b", "c"});
  // Three bytes fill the limit of 3 exactly, which is allowed. Only the next byte sets the mark.
  EXPECT_FALSE(editor.too_long());
  type(editor, {"d", "e"});
  EXPECT_TRUE(editor.too_long());
  EXPECT_EQ(editor.text(), "abc");
  editor.start();
  EXPECT_FALSE(editor.too_long()) << "a new line starts afresh";
  // A pair that would pass the limit by its second byte is not cut.
  type(editor, {"a", "b", "张"});
  // "ab" and a pair make 2 + 2 = 4 bytes, one past the limit, so the whole pair is refused and the
  // line stays at two bytes.
  EXPECT_TRUE(editor.too_long());
  EXPECT_EQ(editor.text(), "ab");
}

TEST_F(LineEditorTest, UpAndDownGoThroughTheLinesOfThisRun) {
  LineEditor editor(Encoding::gbk, 100);
  editor.start();
  EXPECT_EQ(editor.press(up), Outcome::unchanged) << "no line before";
  // Of these four lines two are kept, "first" and "second", so the second Up below reaches the
  // oldest.
  for (const char* line : {"first", "", "second", "second"}) editor.remember(line);
  editor.start();
  // This unfinished line is never passed to remember(). The editor must set it aside itself when
  // Up replaces it.
  type(editor, {"n", "e", "w"});
  editor.press(up);
  EXPECT_EQ(editor.text(), "second");
  EXPECT_EQ(editor.cursor(), 6u);
  editor.press(up);
  EXPECT_EQ(editor.text(), "first") << "an empty line and a repeat are not kept";
  EXPECT_EQ(editor.press(up), Outcome::unchanged);
  // Two steps down undo the two steps up: from "first" to "second", then to the line being typed.
  editor.press(down);
  editor.press(down);
  EXPECT_EQ(editor.text(), "new") << "the line being typed comes back";
  EXPECT_EQ(editor.press(down), Outcome::unchanged);
  // A recalled line is edited like any other.
  type(editor, {up, backspace, "D"});
  EXPECT_EQ(editor.text(), "seconD");
}

// Words end at white space (space or tab); the keys move and remove whole
// characters, so no GBK pair or UTF-8 sequence is ever cut.
TEST_F(LineEditorTest, WordKeysMoveAndRemoveWholeWords) {
  const std::string zs = "张三", ls = "李四";  // GBK, two pairs each
  const std::string u_zs = u8s(u8"张三"), u_ls = u8s(u8"李四");
  const std::string e_acute = u8s(u8"e\u0301");
  const std::string ctrl_w = "\x17",
                    alt_b =
                        "\x1b"
                        "b",
                    alt_f =
                        "\x1b"
                        "f",
                    alt_d =
                        "\x1b"
                        "d";
  const std::string ctrl_left = "\x1b[1;5D", ctrl_right = "\x1b[1;5C";
  const Edit edits[] = {
      {"Ctrl-W removes the GBK word before", Encoding::gbk, {zs + " " + ls, ctrl_w}, zs + " ", 5},
      {"Ctrl-W twice, over the space", Encoding::gbk, {zs + " " + ls, ctrl_w, ctrl_w}, "", 0},
      {"Ctrl-W takes the spaces after the word too",
       Encoding::gbk,
       {"ab  cd  ", ctrl_w},
       "ab  ",
       4},
      {"Ctrl-W mid-word keeps what follows",
       Encoding::gbk,
       {"ab cdef", left, left, ctrl_w},
       "ab ef",
       3},
      {"Ctrl-W at the start does nothing", Encoding::gbk, {"ab", home, ctrl_w}, "ab", 0},
      {"Alt-B to the word's start", Encoding::gbk, {zs + " " + ls, alt_b}, zs + " " + ls, 5},
      {"Alt-B twice", Encoding::gbk, {zs + " " + ls, alt_b, alt_b}, zs + " " + ls, 0},
      {"Alt-F to the word's end", Encoding::gbk, {zs + " " + ls, home, alt_f}, zs + " " + ls, 4},
      {"Alt-F twice, to the line's end",
       Encoding::gbk,
       {zs + " " + ls, home, alt_f, alt_f},
       zs + " " + ls,
       9},
      {"Ctrl-Right and Ctrl-Left",
       Encoding::gbk,
       {"ab cd ef", home, ctrl_right, ctrl_right, ctrl_left, "X"},
       "ab Xcd ef",
       4},
      {"the other Ctrl-Left", Encoding::gbk, {"ab cd", "\x1b[5D", "X"}, "ab Xcd", 4},
      {"Alt-D removes the word after", Encoding::gbk, {zs + " " + ls, home, alt_d}, " " + ls, 0},
      {"Alt-D from a space takes it and the word",
       Encoding::gbk,
       {zs + " " + ls + " x", home, alt_f, alt_d},
       zs + " x",
       4},
      {"a tab is white space", Encoding::gbk, {"ab\tcd", ctrl_w}, "ab\t", 3},
      {"a GBK pair whose second byte is ASCII",
       Encoding::gbk,
       {"x \x81\x40"
        "a\x81\x40",
        alt_b, del},
       "x a\x81\x40",
       2},
      {"UTF-8 words", Encoding::utf8, {u_zs + " " + u_ls, ctrl_w}, u_zs + " ", 7},
      {"UTF-8 Alt-F", Encoding::utf8, {u_zs + " " + u_ls, home, alt_f}, u_zs + " " + u_ls, 6},
      {"a mark stays with its letter",
       Encoding::utf8,
       {"a " + e_acute + e_acute, alt_b, alt_d},
       "a ",
       2},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    LineEditor editor(e.encoding, 100);
    editor.start();
    for (const std::string& k : e.keys) {
      // Text comes a character at a time, as the console cuts it.
      for (std::string_view rest = k; !rest.empty();) {
        std::size_t n = console::key_length(rest, e.encoding);
        if (n == 0) n = rest.size();
        editor.press(rest.substr(0, n));
        rest.remove_prefix(n);
      }
    }
    EXPECT_EQ(editor.text(), e.text);
    EXPECT_EQ(editor.cursor(), e.cursor);
  }
}

TEST_F(LineEditorTest, CtrlCClearsTheLineAndOnAnEmptyOneInterrupts) {
  LineEditor editor(Encoding::gbk, 3);
  editor.start();
  const std::string ctrl_c = "\x03";
  EXPECT_EQ(editor.press(ctrl_c), Outcome::interrupted);
  type(editor, {"a", "b", left});
  EXPECT_EQ(editor.press(ctrl_c), Outcome::edited);
  EXPECT_EQ(editor.text(), "") << "all of it, not only what is before the cursor";
  EXPECT_EQ(editor.cursor(), 0u);
  EXPECT_EQ(editor.press(ctrl_c), Outcome::interrupted);
  // A line typed past its limit is cleared, and may be typed again.
  type(editor, {"a", "b", "c", "d"});
  ASSERT_TRUE(editor.too_long());
  EXPECT_EQ(editor.press(ctrl_c), Outcome::edited);
  EXPECT_FALSE(editor.too_long());
  EXPECT_EQ(type(editor, {"x", "\r"}), Outcome::accepted);
  EXPECT_EQ(editor.text(), "x");
}

TEST_F(LineEditorTest, TheHistoryKeepsItsLastLines) {
  LineEditor editor(Encoding::gbk, 100);
  // The loop runs one past the capacity, so exactly one line, "0", must be dropped. The texts all
  // differ, so none is left out as a repeat.
  for (std::size_t k = 0; k <= LineEditor::history_lines; ++k) editor.remember(std::to_string(k));
  editor.start();
  // Five more presses than there are lines kept: further Ups must stay on the oldest line and not
  // wrap round or run off the end.
  for (std::size_t k = 0; k < LineEditor::history_lines + 5; ++k) editor.press(up);
  EXPECT_EQ(editor.text(), "1") << "the oldest line went";
}

TEST_F(LineEditorTest, KeyLengthsCutEscapeSequencesAndCharacters) {
  const struct {
    const char* what;
    Encoding encoding;
    std::string bytes;
    // The length in bytes of the first key, with 0 meaning that more bytes are needed to tell. A
    // broken character gets the length of its broken part, so the key after it survives: a GBK
    // lead before Enter gives 1, and Enter is still read as Enter.
    std::size_t length;
  } cases[] = {
      {"a letter", Encoding::gbk, "ab", 1},
      {"CSI", Encoding::gbk, "\x1b[Dx", 3},
      {"CSI with parameters", Encoding::gbk, "\x1b[1;5Dx", 6},
      {"CSI unfinished", Encoding::gbk, "\x1b[1", 0},
      {"SS3", Encoding::gbk, "\x1bOAx", 3},
      {"Esc unfinished", Encoding::gbk, "\x1b", 0},
      {"Alt-x", Encoding::gbk, "\x1bxy", 2},
      {"a GBK pair", Encoding::gbk, "\xd6\xd0x", 2},
      {"a GBK lead unfinished", Encoding::gbk, "\xd6", 0},
      {"a GBK lead before Enter", Encoding::gbk, "\xd6\r", 1},
      {"UTF-8", Encoding::utf8, "\xe4\xb8\xadx", 3},
      {"UTF-8 unfinished", Encoding::utf8, "\xe4\xb8", 0},
      {"UTF-8 cut short", Encoding::utf8, "\xe4\xb8x", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(console::key_length(c.bytes, c.encoding), c.length);
  }
}

TEST_F(LineEditorTest, CharactersTakeTheirColumns) {
  const struct {
    const char* what;
    Encoding encoding;
    std::string text;
    // The text begins at column start, as if a prompt of that width stood before it. Tab stops
    // count from the edge of the screen and not from there, so a tab at column 5 ends at 8.
    std::size_t start, columns;
    // Rows and columns count from 0. For the last case, "ab" from column 1 of 4 ends at column 3,
    // where one cell is left. The pair needs two, so it moves to row 1 and ends at column 2.
    Place end;
  } cases[] = {
      {"letters", Encoding::gbk, "abc", 2, 80, {0, 5}},
      {"a GBK pair takes two",
       Encoding::gbk,
       "\xd6\xd0"
       "a",
       0,
       80,
       {0, 3}},
      {"wide in UTF-8 takes two", Encoding::utf8, u8s(u8"中a"), 0, 80, {0, 3}},
      {"full-width takes two", Encoding::utf8, u8s(u8"\uff21"), 0, 80, {0, 2}},
      {"ambiguous takes one", Encoding::utf8, u8s(u8"\u00b0\u03b1"), 0, 80, {0, 2}},
      {"a mark takes none", Encoding::utf8, u8s(u8"e\u0301"), 0, 80, {0, 1}},
      {"a tab to the next stop", Encoding::gbk, "a\tb", 0, 80, {0, 9}},
      {"a tab after the prompt", Encoding::gbk, "\t", 5, 80, {0, 8}},
      {"letters wrap", Encoding::gbk, "abcdef", 0, 4, {1, 2}},
      {"a full row ends at the next", Encoding::gbk, "abcd", 0, 4, {1, 0}},
      {"a wide character does not split", Encoding::utf8, u8s(u8"中"), 3, 4, {1, 2}},
      {"a GBK pair does not split", Encoding::gbk, "ab\xd6\xd0", 1, 4, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cursor is passed as the end of the text, but only the end of the layout is checked here.
    console::Layout l = console::lay_out(c.text, c.text.size(), c.start, c.columns, c.encoding);
    EXPECT_EQ(l.end.row, c.end.row);
    EXPECT_EQ(l.end.column, c.end.column);
  }
}

TEST_F(LineEditorTest, ThePromptsColumnSkipsEscapeSequences) {
  const struct {
    std::string printed;
    // Ten characters in ten columns give 10 and not 0, unlike lay_out(), which puts the end of a
    // full row at column 0 of the next. An eleventh character gives 1.
    std::size_t column;
  } cases[] = {
      {"\n  abc", 5},           {"\x1b[36;107mab\x1b[0m", 2},
      {"line\r\n\xd6\xd0:", 3}, {"abcdefghij", 10},  // a row filled: the caller starts a new one
      {"abcdefghijk", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed);
    EXPECT_EQ(console::column_after(c.printed, 10, Encoding::gbk), c.column);
  }
}

// A small model of a terminal's screen: wraps as xterm does (a character
// that fills the last column leaves the cursor there until the next one; a
// wide one that does not fit starts the next row) and knows the sequences
// the editor sends.
class Screen {
 public:
  explicit Screen(std::size_t columns) : columns_(columns) {}

  void write(std::string_view bytes) {
    for (std::size_t k = 0; k < bytes.size();) {
      unsigned char b = static_cast<unsigned char>(bytes[k]);
      if (b == '\r') {
        column_ = 0;
        pending_ = false;
        ++k;
      } else if (b == '\b') {
        ASSERT_FALSE(pending_) << "a backspace from the last column goes where terminals differ";
        column_ -= std::min<std::size_t>(column_, 1);
        ++k;
      } else if (b == '\n') {
        ++row_;
        pending_ = false;
        ++k;
      } else if (b == 0x1b) {
        std::size_t n = 0, at = k + 2;
        while (bytes[at] >= '0' && bytes[at] <= '9') n = n * 10 + (bytes[at++] - '0');
        char final = bytes[at];
        if (final == 'A') row_ -= std::min(row_, n == 0 ? 1 : n);
        if (final == 'B') row_ += n == 0 ? 1 : n;
        if (final == 'C') column_ = std::min(columns_ - 1, column_ + (n == 0 ? 1 : n));
        if (final == 'D') column_ -= std::min(column_, n == 0 ? 1 : n);
        if (final == 'J') erase_below();
        ASSERT_TRUE(final == 'A' || final == 'B' || final == 'C' || final == 'D' || final == 'J')
            << "unknown sequence";
        pending_ = false;
        k = at + 1;
      } else {
        std::size_t width = b >= 0x81 ? 2 : 1;
        put(bytes.substr(k, width), width);
        k += width;
      }
    }
  }

  // The cells from the start, a row to a line, trailing blanks dropped.
  std::string text() const {
    std::vector<std::string> lines;
    // Copied on purpose: the trimming must not shorten the rows of the screen itself.
    for (std::string line : rows_) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string s;
    // The bar marks the end of each row, so the same characters wrapped at another place compare
    // as different: "ab|c|" is not "a|bc|".
    for (const std::string& line : lines) s += line + "|";
    return s;
  }
  // After a full row this is still the last column. With "abcd" on 4 columns it gives {0, 3},
  // while next_place(1) gives {1, 0}.
  Place cursor() const { return {row_, column_}; }
  // Where the next character of the given width would start.
  Place next_place(std::size_t width) const {
    if (pending_ || column_ + width > columns_) return {row_ + 1, 0};
    return {row_, column_};
  }

 private:
  // Rows are added as blanks when first touched. Adding one may move the others in memory, so a
  // returned reference holds only until the next call.
  std::string& row(std::size_t r) {
    while (rows_.size() <= r) rows_.push_back(std::string(columns_, ' '));
    return rows_[r];
  }
  void put(std::string_view cell, std::size_t width) {
    // The wrap comes before the character is written, either because the last one filled the row
    // or because a wide one has a single cell left.
    if (pending_ || column_ + width > columns_) {
      ++row_;
      column_ = 0;
      pending_ = false;
    }
    row(row_).replace(column_, width, cell);
    // With 4 columns, a letter put at column 3 makes 3 + 1 = 4: the cursor stays on column 3 and
    // the wrap waits for the next character.
    if (column_ + width == columns_) {
      column_ = columns_ - 1;
      pending_ = true;
    } else {
      column_ += width;
    }
  }
  void erase_below() {
    std::string& r = row(row_);
    r.replace(column_, columns_ - column_, std::string(columns_ - column_, ' '));
    // row() above has made sure that the cursor's row exists, so this only drops the rows below
    // it. They come back blank if written to again.
    rows_.resize(row_ + 1);
  }

  std::size_t columns_;
  std::vector<std::string> rows_;
  std::size_t row_ = 0, column_ = 0;
  bool pending_ = false;
};

// Where the editor's cursor must be: on the character at the cursor, or
// after the last, where typing the line from the prompt would place the
// next character.
Place typed_place(std::string_view prompt, std::string_view before, std::string_view after,
                  std::size_t columns) {
  Screen s(columns);
  s.write(prompt);
  s.write(before);
  // The width of the character under the cursor matters at the right edge. After "abc" on 4
  // columns a letter stands at {0, 3}, but a pair at {1, 0}. At the end of the line a width of 1
  // is assumed.
  std::size_t width = !after.empty() && static_cast<unsigned char>(after[0]) >= 0x81 ? 2 : 1;
  return s.next_place(width);
}

TEST_F(LineEditorTest, EveryDrawingShowsTheLineAsTypedWithTheCursorInPlace) {
  unsigned seed = 7;
  if (const char* s = std::getenv("LINE_EDITOR_SEED")) seed = static_cast<unsigned>(std::stoul(s));
  std::printf("LINE_EDITOR_SEED=%u\n", seed);
  std::mt19937 rng(seed);
  const std::vector<std::string> keys = {"a",
                                         "b",
                                         " ",
                                         "\xd6\xd0",
                                         "\xb9\xfa",
                                         left,
                                         left,
                                         right,
                                         home,
                                         end,
                                         backspace,
                                         del,
                                         "\t",
                                         "\x17",
                                         "\x1b"
                                         "b",
                                         "\x1b"
                                         "f",
                                         "\x1b"
                                         "d",
                                         ctrl_u,
                                         ctrl_k,
                                         "\x03",
                                         "a",
                                         "\xd6\xd0"};
  for (int round = 0; round < 300; ++round) {
    std::size_t columns = 3 + rng() % 10;
    std::string prompt(rng() % columns, 'P');
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) +
                 ", columns " + std::to_string(columns) + ", prompt " +
                 std::to_string(prompt.size()));
    Screen screen(columns);
    screen.write(prompt);
    LineEditor editor(Encoding::gbk, 1000);
    editor.start();
    console::DrawnLine line(Encoding::gbk);
    line.start(prompt.size(), columns, 1000);
    for (int k = 0; k < 60; ++k) {
      const std::string& key = keys[rng() % keys.size()];
      if (editor.press(key) == Outcome::interrupted) continue;
      std::string out;
      ASSERT_TRUE(line.update(editor.text(), editor.cursor(), out)) << "every row is in reach";
      screen.write(out);
      console::Layout now =
          console::lay_out(editor.text(), editor.cursor(), prompt.size(), columns, Encoding::gbk);
      ASSERT_EQ(line.shown(), now.shown);
      // Tabs show as spaces up to the next stop.
      Screen typed(columns);
      typed.write(prompt + now.shown);
      ASSERT_EQ(screen.text(), typed.text()) << "after key " << k;
      std::string before = console::lay_out(editor.text().substr(0, editor.cursor()), 0,
                                            prompt.size(), columns, Encoding::gbk)
                               .shown;
      Place want = typed_place(prompt, before, now.shown.substr(before.size()), columns);
      ASSERT_EQ(screen.cursor().row, want.row) << "after key " << k;
      ASSERT_EQ(screen.cursor().column, want.column) << "after key " << k;
    }
    // Enter leaves the cursor at the start of the row below the line.
    std::string out;
    line.leave(out);
    screen.write(out);
    Screen typed(columns);
    typed.write(prompt + std::string(line.shown()) + "\r\n");
    EXPECT_EQ(screen.cursor(), typed.next_place(1));
  }
}

// What each key writes: at the end of the line only what changes, in the
// middle the rest of the line and the cursor's way back.
TEST_F(LineEditorTest, AKeyWritesOnlyWhatChangesOnTheScreen) {
  const std::string zhang = "\xd5\xc5";  // GBK
  const struct {
    const char* what;
    std::size_t columns, prompt;
    std::vector<std::string> before;  // keys drawn first, each on its own
    std::string key;
    std::string written;
  } cases[] = {
      {"a character at the end", 20, 5, {"a", "b"}, "c", "c"},
      {"a GBK character at the end", 20, 5, {"a"}, zhang, zhang},
      {"Backspace at the end", 20, 5, {"a", "b"}, backspace, "\b \b"},
      {"Backspace of a wide character", 20, 5, {"a", zhang}, backspace, "\b\b\x1b[J"},
      {"a character in the middle", 20, 5, {"a", "b", "c", "d", left, left}, "X", "Xcd\b\b"},
      {"Delete in the middle", 20, 5, {"a", "b", "c", "d", home, right}, del, "\x1b[Jcd\b\b"},
      {"Left", 20, 5, {"a", "b"}, left, "\b"},
      {"Home, far", 20, 5, {"a", "b", "c", "d", "e"}, home, "\x1b[5D"},
      {"Right", 20, 5, {"a", "b", home}, right, "\x1b[C"},
      {"the character that fills the row", 10, 8, {"a"}, "b", "b\r\n"},
      {"Backspace of it", 10, 8, {"a", "b"}, backspace, "\x1b[A\x1b[9C\x1b[J"},
      {"a character on the next row", 10, 8, {"a", "b"}, "c", "c"},
      {"a wide character that does not fit", 10, 8, {"a"}, zhang, zhang},
      {"Ctrl-C clears the line in place", 20, 5, {"a", "b", left}, "\x03", "\b\x1b[J"},
      {"Ctrl-W", 20, 5, {"a", " ", "b", "c"}, "\x17", "\b\b\x1b[J"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LineEditor editor(Encoding::gbk, 100);
    editor.start();
    console::DrawnLine line(Encoding::gbk);
    line.start(c.prompt, c.columns, 24);
    std::string out;
    for (const std::string& k : c.before) {
      editor.press(k);
      ASSERT_TRUE(line.update(editor.text(), editor.cursor(), out));
    }
    out.clear();
    editor.press(c.key);
    ASSERT_TRUE(line.update(editor.text(), editor.cursor(), out));
    EXPECT_EQ(out, c.written);
  }
}

// A line taller than the window: typing at its end goes on in place, but
// a change whose row has scrolled above the window's top is refused, so
// that the caller draws the whole window again.
TEST_F(LineEditorTest, AChangeAboveTheWindowsTopIsRefused) {
  LineEditor editor(Encoding::gbk, 1000);
  editor.start();
  console::DrawnLine line(Encoding::gbk);
  line.start(0, 10, 3);
  std::string out;
  for (int k = 0; k < 45; ++k) {
    editor.press("x");
    ASSERT_TRUE(line.update(editor.text(), editor.cursor(), out)) << "key " << k;
  }
  EXPECT_EQ(out.size(), 45u + 4u * 2) << "each key its character, each full row CR LF";
  editor.press(left);
  EXPECT_TRUE(line.update(editor.text(), editor.cursor(), out)) << "on the last row";
  editor.press(home);
  out.clear();
  EXPECT_FALSE(line.update(editor.text(), editor.cursor(), out)) << "four rows up, of three";
  EXPECT_EQ(out, "");
  line.start(0, 10, 3);
  line.draw(editor.text(), editor.cursor(), out);
  EXPECT_EQ(line.shown(), editor.text());
}

// Any bytes typed, cut into keys as the console cuts them: the line only
// ever holds whole printable characters and tabs, and the cursor stands
// between two of them.
TEST_F(LineEditorTest, AnyBytesTypedLeaveOnlyWholePrintableCharacters) {
  unsigned seed = 11;
  if (const char* s = std::getenv("LINE_EDITOR_SEED")) seed = static_cast<unsigned>(std::stoul(s));
  std::printf("LINE_EDITOR_SEED=%u\n", seed);
  std::mt19937 rng(seed);
  for (Encoding encoding : {Encoding::gbk, Encoding::utf8}) {
    for (int round = 0; round < 300; ++round) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
      std::string typed;
      for (int k = 0; k < 60; ++k) {
        // Escape sequences, controls and high bytes come often.
        unsigned pick = rng() % 4;
        // A quarter of the bytes are Esc, a quarter are controls below 0x20, and half are any byte
        // at all.
        typed += pick == 0 ? '\x1b'
            : pick == 1    ? static_cast<char>(rng() % 0x20)
                           : static_cast<char>(rng() % 0x100);
      }
      LineEditor editor(encoding, 1000);
      editor.start();
      std::string_view rest = typed;
      while (!rest.empty()) {
        std::size_t n = console::key_length(rest, encoding);
        // Taking the rest also lets the loop end: removing 0 bytes would leave it on the same key
        // for ever.
        if (n == 0) n = rest.size();  // what never finishes is taken whole
        editor.press(rest.substr(0, n));
        rest.remove_prefix(n);
      }
      std::string_view text = editor.text();
      // The loop below tests the cursor only after stepping over a character, so the start of the
      // line, and with it an empty line, is settled here.
      bool cursor_on_a_boundary = editor.cursor() == 0;
      for (std::size_t at = 0; at < text.size();) {
        console::Character c = console::character_at(text.substr(at), 0, encoding);
        ASSERT_TRUE(c.printable) << "a byte that is no character at " << at;
        // The cast is needed where char is signed: the high bytes of Chinese characters would be
        // negative there and fail the comparison.
        ASSERT_TRUE(text[at] == '\t' || static_cast<unsigned char>(text[at]) >= 0x20);
        at += c.bytes;
        if (at == editor.cursor()) cursor_on_a_boundary = true;
      }
      EXPECT_TRUE(cursor_on_a_boundary) << "the cursor stands inside a character";
      EXPECT_EQ(text.find('\x1b'), std::string_view::npos);
      // 0x7f is above 0x20 and would pass the check in the loop, so it is looked for by itself. It
      // is never the second byte of a GBK pair or part of a longer UTF-8 character, so a whole
      // character can't set this off.
      EXPECT_EQ(text.find('\x7f'), std::string_view::npos);
    }
  }
}

}  // namespace
