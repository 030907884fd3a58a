// Typed input, read in large blocks and handed out a line at a time.
//
// Every byte is scanned once for its line break: a line handed out is a view
// into the block buffer, with no copy and no erase of the buffer's front.
// The bytes of an unfinished line move to the front only when the buffer
// has no room left for the next block. A line longer than max_line_bytes is
// skipped as it streams in and never stored, so the buffer stays the same
// size whatever the input holds.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace console {

// The longest line a read accepts: bytes as typed, before any conversion,
// its line break (LF, or CR LF) not counted.
inline constexpr std::size_t max_line_bytes = 65536;

// Where the bytes come from: a descriptor, a console handle, a test script.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads at most buffer.size() bytes into buffer. 0 means that no more
  // input will come: it has ended, failed, or the run was told to stop.
  virtual std::size_t read_some(std::span<char> buffer) = 0;
};

class LineReader {
 public:
  enum class Got {
    line,      // a line, its line break included (the last may lack one)
    too_long,  // a line past max_line_bytes was skipped whole
    ended,     // nothing is left
  };

  static constexpr std::size_t block_bytes = 65536;  // asked of the source at a time

  explicit LineReader(ByteSource& source);

  // The next line. The view stays valid until the next call of any member.
  Got next(std::string_view& line);

  // Discards everything up to and including the next line break, however
  // long the line is. False when nothing at all was left.
  bool skip_line();

  // Bytes read but not handed out yet: what was typed ahead.
  std::string_view pending() const { return {buffer_.get() + start_, end_ - start_}; }
  // Hands out the first n pending bytes as taken.
  void consume(std::size_t n);
  // Reads one more block after the pending bytes. False when the source
  // had nothing more.
  bool read_more();

 private:
  // Makes room for a block, moving the pending bytes to the front if needed.
  void make_room();
  // Skips the rest of a line whose start is already gone, up to and
  // including its line break; dropped_any tells whether any byte came.
  // False when input ended first.
  bool drop_until_line_break(bool& dropped_any);

  ByteSource& source_;
  std::unique_ptr<char[]> buffer_;  // capacity bytes: a whole line and a block
  std::size_t start_ = 0;           // first byte not handed out yet
  std::size_t scanned_ = 0;         // start_..scanned_ is known to hold no line break
  std::size_t end_ = 0;             // end of the bytes read
  bool source_ended_ = false;       // the source has given its last byte
};

}  // namespace console
