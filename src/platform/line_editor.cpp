#include "platform/line_editor.h"

#include <wchar.h>

#include <algorithm>
#include <utility>

namespace console {

namespace {

constexpr std::size_t tab_stop = 8;

unsigned char byte_at(std::string_view b, std::size_t k) {
  return static_cast<unsigned char>(b[k]);
}

// White space ends a word; no byte of a GBK or UTF-8 character past ASCII
// is either of these.
bool is_space(unsigned char b) { return b == ' ' || b == '\t'; }

bool is_gbk_lead(unsigned char b) { return b >= 0x81 && b <= 0xfe; }
bool is_gbk_trail(unsigned char b) { return b >= 0x40 && b <= 0xfe && b != 0x7f; }

// The code point at the front of bytes and its length, or false when the
// bytes there are no UTF-8 (cut short, overlong, a surrogate, past U+10FFFF).
bool decode_utf8(std::string_view b, std::size_t& length, char32_t& code) {
  unsigned char lead = byte_at(b, 0);
  if (lead < 0x80) {
    length = 1;
    code = lead;
    return true;
  }
  // Narrowing the second byte rejects bad forms that have the right shape: E0 80 would be
  // overlong, ED A0 a surrogate, F0 80 overlong, F4 90 past U+10FFFF. The leads C0 and C1 could
  // only start overlong forms and fall to the last branch.
  unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0f;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return false;
  }
  if (b.size() < length) return false;
  for (std::size_t k = 1; k < length; ++k) {
    unsigned char c = byte_at(b, k);
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xbf)) return false;
    // Each further byte adds six bits: E4 B8 AD goes 0x4, 0x138, 0x4E2D.
    code = (code << 6) | (c & 0x3f);
  }
  return true;
}

Character ascii_character(unsigned char b, std::size_t column) {
  if (b == '\t') return {1, tab_stop - column % tab_stop, true};
  if (b < 0x20 || b == 0x7f) return {1, 0, false};
  return {1, 1, true};
}

Character utf8_character(std::string_view b, std::size_t column) {
  std::size_t length = 1;
  char32_t code = 0;
  if (!decode_utf8(b, length, code)) return {1, 0, false};
  Character c{length, 0, false};
  if (code < 0x80) {
    c = ascii_character(static_cast<unsigned char>(code), column);
  } else if (int width = ::wcwidth(static_cast<wchar_t>(code)); width >= 0) {
    c = {length, static_cast<std::size_t>(width), true};
  }
  // A tab takes no marks: lay_out replaces its bytes with spaces, and a joined mark would vanish
  // with them.
  if (!c.printable || code == '\t') return c;
  // Marks that join the character move with it.
  for (;;) {
    std::size_t more = 1;
    if (length >= b.size() || !decode_utf8(b.substr(length), more, code) || code < 0x80 ||
        ::wcwidth(static_cast<wchar_t>(code)) != 0)
      break;
    c.bytes += more;
    length += more;
  }
  return c;
}

}  // namespace

// A lone Esc gives 0 too; only the caller can decide, by waiting, that nothing follows it.
std::size_t key_length(std::string_view b, Encoding encoding) {
  if (b.empty()) return 0;
  if (byte_at(b, 0) == 0x1b) {
    if (b.size() < 2) return 0;
    if (b[1] == '[') {  // CSI: parameters and intermediates, then a final byte
      for (std::size_t k = 2; k < b.size(); ++k) {
        if (byte_at(b, k) >= 0x40 && byte_at(b, k) <= 0x7e) return k + 1;
        // The byte that breaks the sequence is left for the next key: ESC [ 1 CR gives 3, and the
        // CR still counts as Enter.
        if (byte_at(b, k) < 0x20 || byte_at(b, k) > 0x3f) return k;  // broken off
      }
      return 0;
    }
    if (b[1] == 'O') return b.size() < 3 ? 0 : 3;                   // SS3: one byte follows
    return byte_at(b, 1) >= 0x20 && byte_at(b, 1) <= 0x7e ? 2 : 1;  // Alt and a key, or Esc
  }
  if (encoding == Encoding::gbk) {
    if (!is_gbk_lead(byte_at(b, 0))) return 1;
    if (b.size() < 2) return 0;
    return is_gbk_trail(byte_at(b, 1)) ? 2 : 1;  // a lead byte alone makes no key of the next
  }
  unsigned char lead = byte_at(b, 0);
  std::size_t length = lead >= 0xc2 && lead <= 0xdf ? 2
      : lead >= 0xe0 && lead <= 0xef                ? 3
      : lead >= 0xf0 && lead <= 0xf4                ? 4
                                                    : 1;
  // Only the shape of the bytes is checked: E4 B8 41 gives 2 and leaves the A as a key of its own.
  // An overlong E0 80 80 passes as one key, and press refuses it through character_at.
  for (std::size_t k = 1; k < length && k < b.size(); ++k)
    if ((byte_at(b, k) & 0xc0) != 0x80) return k;  // cut short: the bytes so far are the key
  return b.size() < length ? 0 : length;
}

Character character_at(std::string_view b, std::size_t column, Encoding encoding) {
  if (b.empty()) return {0, 0, false};
  unsigned char lead = byte_at(b, 0);
  if (encoding == Encoding::utf8) return utf8_character(b, column);
  if (lead < 0x80) return ascii_character(lead, column);
  if (is_gbk_lead(lead) && b.size() >= 2 && is_gbk_trail(byte_at(b, 1))) return {2, 2, true};
  return {1, 0, false};
}

Layout lay_out(std::string_view text, std::size_t cursor, std::size_t start, std::size_t columns,
               Encoding encoding) {
  Layout l;
  columns = std::max<std::size_t>(columns, 1);
  Place p{0, start};
  bool cursor_placed = false;
  for (std::size_t at = 0; at < text.size();) {
    Character c = character_at(text.substr(at), p.column, encoding);
    bool tab = text[at] == '\t';
    // A character of two columns at column 79 of 80 would need 81, so it wraps; a tab wraps only
    // from a full row, since it can shrink. At column 0 nothing wraps, or a character wider than
    // the window would leave an empty row first.
    if (p.column > 0 && (tab ? p.column >= columns : p.column + c.columns > columns))
      p = {p.row + 1, 0};
    // The tab stops at the window's edge: at column 76 of 78 it takes 2, not 4.
    if (tab) c.columns = std::min(tab_stop - p.column % tab_stop, columns - p.column);
    // Tested after the wrap, so the cursor stands on the row where its character is drawn.
    if (at == cursor) {
      l.cursor = p;
      cursor_placed = true;
    }
    if (tab)
      l.shown.append(c.columns, ' ');
    else
      l.shown.append(text.substr(at, c.bytes));
    p.column += c.columns;
    at += c.bytes;
  }
  if (p.column >= columns) p = {p.row + 1, 0};
  l.end = p;
  if (!cursor_placed) l.cursor = p;
  return l;
}

std::size_t column_after(std::string_view printed, std::size_t columns, Encoding encoding) {
  columns = std::max<std::size_t>(columns, 1);
  std::size_t column = 0;
  for (std::size_t at = 0; at < printed.size();) {
    unsigned char b = byte_at(printed, at);
    if (b == '\n' || b == '\r') {
      column = 0;
      ++at;
      continue;
    }
    if (b == 0x1b) {
      std::size_t n = key_length(printed.substr(at), encoding);
      at += n == 0 ? printed.size() - at : n;
      continue;
    }
    Character c = character_at(printed.substr(at), column, encoding);
    if (column > 0 && (column >= columns || column + c.columns > columns)) column = 0;
    // The result may equal columns, which tells the caller that the row is full; the next
    // character then wraps.
    column = std::min(column + c.columns, columns);
    at += c.bytes;
  }
  return column;
}

LineEditor::LineEditor(Encoding encoding, std::size_t max_bytes)
    : encoding_(encoding), max_bytes_(max_bytes) {}

void LineEditor::start() {
  text_.clear();
  cursor_ = 0;
  too_long_ = false;
  recalled_ = history_.size();
  new_line_.clear();
}

LineEditor::Outcome LineEditor::press(std::string_view key) {
  if (key.empty()) return Outcome::unchanged;
  unsigned char lead = byte_at(key, 0);
  if (lead == 0x1b) return escape_key(key);
  if (key.size() == 1 && lead != '\t' && (lead < 0x20 || lead == 0x7f)) return control_key(lead);
  Character c = character_at(key, 0, encoding_);
  if (!c.printable || c.bytes != key.size()) return Outcome::unchanged;
  return insert(key);
}

LineEditor::Outcome LineEditor::escape_key(std::string_view key) {
  if (key.size() == 2) {  // Alt and a letter
    switch (key[1]) {
      case 'b':
      case 'B': return move_to(word_start_before(cursor_));
      case 'f':
      case 'F': return move_to(word_end_after(cursor_));
      case 'd':
      case 'D': return erase(cursor_, word_end_after(cursor_));
      default: return Outcome::unchanged;
    }
  }
  char final = key.back();
  bool csi_key = key.size() >= 3 && key[1] == '[';
  bool ss3_key = key.size() == 3 && key[1] == 'O';
  if (!csi_key && !ss3_key) return Outcome::unchanged;
  // The parameters: a key's number, then the modifiers (5 for Ctrl).
  std::size_t number = 0, modifiers = 0;
  if (csi_key) {
    std::size_t* into = &number;
    for (std::size_t k = 2; k + 1 < key.size(); ++k) {
      if (key[k] >= '0' && key[k] <= '9')
        *into = *into * 10 + static_cast<std::size_t>(key[k] - '0');
      else if (key[k] == ';' && into == &number)
        into = &modifiers;
    }
    // ESC[5D: the modifiers alone, with no key's number before them.
    if (into == &number && final != '~') std::swap(number, modifiers);
  }
  if (csi_key && final == '~') {
    if (number == 1 || number == 7) return move_to(0);
    if (number == 4 || number == 8) return move_to(text_.size());
    if (number == 3) return erase(cursor_, next_boundary(cursor_));
    return Outcome::unchanged;
  }
  bool ctrl = modifiers == 5;
  switch (final) {
    case 'A': return recall(-1);
    case 'B': return recall(+1);
    case 'C': return move_to(ctrl ? word_end_after(cursor_) : next_boundary(cursor_));
    case 'D': return move_to(ctrl ? word_start_before(cursor_) : previous_boundary(cursor_));
    case 'H': return move_to(0);
    case 'F': return move_to(text_.size());
    default: return Outcome::unchanged;
  }
}

LineEditor::Outcome LineEditor::control_key(unsigned char key) {
  switch (key) {
    case '\r':
    case '\n': return Outcome::accepted;
    case 0x01: return move_to(0);                                  // Ctrl-A
    case 0x05: return move_to(text_.size());                       // Ctrl-E
    case 0x02: return move_to(previous_boundary(cursor_));         // Ctrl-B
    case 0x06: return move_to(next_boundary(cursor_));             // Ctrl-F
    case 0x08:                                                     // Ctrl-H
    case 0x7f: return erase(previous_boundary(cursor_), cursor_);  // Backspace
    case 0x04:                                                     // Ctrl-D
      if (text_.empty() && !too_long_) return Outcome::ended;
      return erase(cursor_, next_boundary(cursor_));
    case 0x03:  // Ctrl-C
      if (text_.empty() && !too_long_) return Outcome::interrupted;
      too_long_ = false;
      text_.clear();
      cursor_ = 0;
      return Outcome::edited;
    case 0x15: return erase(0, cursor_);                           // Ctrl-U
    case 0x0b: return erase(cursor_, text_.size());                // Ctrl-K
    case 0x17: return erase(word_start_before(cursor_), cursor_);  // Ctrl-W
    case 0x10: return recall(-1);                                  // Ctrl-P
    case 0x0e: return recall(+1);                                  // Ctrl-N
    case 0x0c: return Outcome::redraw;                             // Ctrl-L
    default: return Outcome::unchanged;
  }
}

LineEditor::Outcome LineEditor::insert(std::string_view character) {
  // Once over the limit, typing is ignored until start or recall sets the flag anew; erasing does
  // not clear it, so too_long() still holds at Enter.
  if (too_long_) return Outcome::unchanged;
  if (text_.size() + character.size() > max_bytes_) {
    too_long_ = true;
    return Outcome::unchanged;
  }
  text_.insert(cursor_, character);
  cursor_ += character.size();
  return Outcome::edited;
}

LineEditor::Outcome LineEditor::erase(std::size_t from, std::size_t to) {
  // An empty range is Backspace at the start of the line or Delete at its end.
  if (from >= to) return Outcome::unchanged;
  text_.erase(from, to - from);
  cursor_ = from;
  return Outcome::edited;
}

std::size_t LineEditor::next_boundary(std::size_t at) const {
  if (at >= text_.size()) return text_.size();
  return at + character_at(std::string_view(text_).substr(at), 0, encoding_).bytes;
}

// Walks from the start of the line, because a GBK byte or a zero-width mark cannot be placed by
// looking backwards. With two GBK pairs and at 4, k goes 0, 2, 4 and before ends at 2.
std::size_t LineEditor::previous_boundary(std::size_t at) const {
  std::size_t before = 0;
  for (std::size_t k = 0; k < at; k = next_boundary(k)) before = k;
  return before;
}

// One pass from the line's start: the last place where a character that
// is no white space follows white space (or the start), before `at`.
std::size_t LineEditor::word_start_before(std::size_t at) const {
  std::size_t start = 0;
  bool after_space = true;
  for (std::size_t k = 0; k < at; k = next_boundary(k)) {
    bool space = is_space(byte_at(text_, k));
    if (!space && after_space) start = k;
    after_space = space;
  }
  return start;
}

// The white space after `at`, then the characters up to the next white
// space or the end.
std::size_t LineEditor::word_end_after(std::size_t at) const {
  while (at < text_.size() && is_space(byte_at(text_, at))) at = next_boundary(at);
  while (at < text_.size() && !is_space(byte_at(text_, at))) at = next_boundary(at);
  return at;
}

LineEditor::Outcome LineEditor::move_to(std::size_t at) {
  if (at == cursor_) return Outcome::unchanged;
  cursor_ = at;
  return Outcome::edited;
}

// recalled_ runs from 0, the oldest line, to last, the new line; with an empty history both steps
// change nothing. Edits to a recalled line are lost on the next step, as history_ is not written.
LineEditor::Outcome LineEditor::recall(int step) {
  std::size_t last = history_.size();
  if ((step < 0 && recalled_ == 0) || (step > 0 && recalled_ == last)) return Outcome::unchanged;
  // The new line is saved on leaving it, with its flag, so that Down brings it back as it was.
  if (recalled_ == last) {
    new_line_ = text_;
    new_too_long_ = too_long_;
  }
  recalled_ = step < 0 ? recalled_ - 1 : recalled_ + 1;
  if (recalled_ == last) {
    text_ = new_line_;
    too_long_ = new_too_long_;
  } else {
    text_ = history_[recalled_];
    too_long_ = false;
  }
  cursor_ = text_.size();
  return Outcome::edited;
}

void LineEditor::remember(std::string_view line) {
  if (line.empty() || (!history_.empty() && history_.back() == line)) return;
  history_.emplace_back(line);
  // Dropping the front shifts the index of every line, so recalled_ is stale until start.
  if (history_.size() > history_lines) history_.pop_front();
}

}  // namespace console
