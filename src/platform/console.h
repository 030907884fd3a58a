// The console seam: everything the screens print or read passes through one
// Console. Inside the program all text is GBK; a Console is the edge where
// bytes meet the outside world (a terminal, a pipe, or a test's script), and
// any conversion of encodings happens behind it and nowhere else.
//
// A Console may keep output queued as long as the program does not wait:
// whatever was written is out before it waits for a line or a key, and once
// the run has finished.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace console {

// What the read that asks for a line takes it for: text to keep (a record,
// a key to look up), or the answer to a menu or a question (a number, one
// character). A terminal's line editor recalls only the first kind.
enum class LineUse { text, answer };

class Console {
 public:
  static constexpr std::size_t default_queue_bytes = 65536;

  explicit Console(std::size_t queue_bytes = default_queue_bytes);
  virtual ~Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Queues GBK bytes for output; a full queue goes out on its own, and less
  // than a queue's worth stays queued. Inline, since every piece of every
  // screen passes here.
  void write(std::string_view gbk) {
    // An empty view may point nowhere, which memcpy must not be given.
    if (gbk.empty()) return;
    if (gbk.size() < queue_bytes_ - queued_) {
      std::memcpy(queue_.get() + queued_, gbk.data(), gbk.size());
      queued_ += gbk.size();
    } else {
      write_through(gbk);
    }
  }

  // Sends every queued byte out.
  void flush();

  // Gives the next typed line as GBK, with its line break (the last line of
  // the input may lack one), reusing the storage of gbk_line. Flushes first
  // when it has to wait for the line. A line too long to take, or one the
  // encoding edge cannot turn into GBK, is skipped with a message. False
  // once input has ended or the run has been told to stop.
  virtual bool next_line(std::string& gbk_line) = 0;

  // The use of the lines next_line gives from now on.
  void set_line_use(LineUse use) { line_use_ = use; }

  // Flushes, then waits for one key press; where input is not a terminal,
  // one whole line of any length stands for the key. Never takes text from
  // the line that next_line handed out last. False once input has ended.
  virtual bool wait_key() = 0;

  // Empties the window: `sequence` does it on any output; a terminal that
  // keeps the shell's screen may do it its own way.
  virtual void clear(std::string_view sequence) { write(sequence); }

  // Whether the run may write colour sequences: not when the user asked
  // for none (NO_COLOR set and not empty, for the program's own consoles).
  bool shows_colours() const { return shows_colours_; }
  void set_shows_colours(bool shows) { shows_colours_ = shows; }

  // The run's last screen said goodbye with `text` (a literal): a terminal
  // that gives the shell's screen back says it there once more.
  void bid_farewell(std::string_view text) { farewell_ = text; }

  // The colours the run shows: `on` has just been written, `off` gives the
  // terminal its own colours back. A terminal that the program gives back
  // for a while (Ctrl-Z) gets `off` and, once it is the program's again,
  // `on`.
  virtual void keep_colours(std::string_view on, std::string_view off) {
    (void)on;
    (void)off;
  }

  // The run is over, and this is where it ends on every console: every
  // queued byte goes out, the shell's screen comes back (on a terminal
  // that keeps it, with the farewell), and a failure to write the screens
  // is told on standard error. Any other end-of-run line on standard error
  // comes after this.
  virtual void finish() { flush(); }

  // The exit status the run should end with: 0, 1 when the screens could
  // not be written, or 128 + the signal that stopped it.
  virtual int exit_status() const { return 0; }

 protected:
  // Bytes written and not sent yet.
  std::size_t queued() const { return queued_; }
  std::string_view farewell() const { return farewell_; }
  LineUse line_use() const { return line_use_; }

  // Takes the bytes that leave the queue, in the order they were written.
  virtual void send(std::string_view gbk) = 0;

 private:
  // Fills the queue with gbk, sending it each time it is full.
  void write_through(std::string_view gbk);

  std::size_t queue_bytes_;           // the queue's capacity
  std::unique_ptr<char[]> queue_;     // GBK output not sent yet
  std::size_t queued_ = 0;            // bytes of queue_ in use
  bool shows_colours_ = true;         // colour sequences may be written
  std::string_view farewell_;         // the last screen's goodbye, if it said one
  LineUse line_use_ = LineUse::text;  // what the next line is read for
};

// Whether the environment lets the run show colours: not when NO_COLOR is
// set to anything but the empty text.
bool colours_wanted();

// The part of a clear that empties the window alone: a terminal's
// scrollback is its user's, and no clear erases it (ESC[3J is left out).
inline std::string_view window_part(std::string_view clear) {
  constexpr std::string_view erase_scrollback = "\x1b[3J";
  if (clear.ends_with(erase_scrollback)) clear.remove_suffix(erase_scrollback.size());
  return clear;
}

// Said in place of a typed line that the encoding edge cannot turn into
// GBK (a character GBK lacks, or bytes that are no text); the line is
// dropped whole, so nothing half-converted reaches a table or a file.
inline constexpr std::string_view unrepresentable_line = "输入含有GBK无法表示的字符，该行已忽略。";

// Said in place of a typed line longer than any read takes; the line is
// dropped whole as it streams in.
inline constexpr std::string_view line_too_long = "输入行过长（最多65536字节），该行已忽略。";

}  // namespace console
