#include "platform/line_reader.h"

#include <cstring>

namespace console {

namespace {

// An unfinished line may hold all of a line's text and the CR of its CR LF;
// one byte more and it is too long whatever follows.
constexpr std::size_t longest_unfinished = max_line_bytes + 1;
constexpr std::size_t capacity = longest_unfinished + LineReader::block_bytes;

}  // namespace

// The buffer is zeroed, and so resident, from the start: a run's memory
// then does not grow with how much it reads.
LineReader::LineReader(ByteSource& source)
    : source_(source), buffer_(std::make_unique<char[]>(capacity)) {}

LineReader::Got LineReader::next(std::string_view& line) {
  for (;;) {
    char* base = buffer_.get();
    if (void* found = std::memchr(base + scanned_, '\n', end_ - scanned_)) {
      std::size_t at = static_cast<std::size_t>(static_cast<char*>(found) - base);
      std::size_t begin = start_;
      start_ = scanned_ = at + 1;
      std::size_t text = at - begin;
      if (text > 0 && base[at - 1] == '\r') text -= 1;
      if (text > max_line_bytes) return Got::too_long;
      line = {base + begin, at + 1 - begin};
      return Got::line;
    }
    scanned_ = end_;
    if (end_ - start_ > longest_unfinished) {
      start_ = scanned_ = end_ = 0;
      bool ignored = false;
      drop_until_line_break(ignored);
      return Got::too_long;
    }
    if (!read_more()) {
      if (start_ == end_) return Got::ended;
      std::size_t begin = start_;
      start_ = scanned_ = end_;
      if (end_ - begin > max_line_bytes) return Got::too_long;
      line = {base + begin, end_ - begin};
      return Got::line;
    }
  }
}

bool LineReader::skip_line() {
  char* base = buffer_.get();
  if (void* found = std::memchr(base + scanned_, '\n', end_ - scanned_)) {
    start_ = scanned_ = static_cast<std::size_t>(static_cast<char*>(found) - base) + 1;
    return true;
  }
  bool took_any = start_ < end_;
  start_ = scanned_ = end_ = 0;
  bool dropped_any = false;
  bool found_break = drop_until_line_break(dropped_any);
  return found_break || took_any || dropped_any;
}

bool LineReader::drop_until_line_break(bool& dropped_any) {
  // The buffer is empty here: each block is read to its front and
  // forgotten unless a line break is in it.
  char* base = buffer_.get();
  while (!source_ended_) {
    std::size_t n = source_.read_some({base, capacity});
    if (n == 0) {
      source_ended_ = true;
      break;
    }
    dropped_any = true;
    if (void* found = std::memchr(base, '\n', n)) {
      start_ = scanned_ = static_cast<std::size_t>(static_cast<char*>(found) - base) + 1;
      end_ = n;
      return true;
    }
  }
  return false;
}

void LineReader::consume(std::size_t n) {
  start_ += n;
  if (scanned_ < start_) scanned_ = start_;
}

bool LineReader::read_more() {
  if (source_ended_) return false;
  make_room();
  std::size_t n = source_.read_some({buffer_.get() + end_, capacity - end_});
  if (n == 0) {
    source_ended_ = true;
    return false;
  }
  end_ += n;
  return true;
}

void LineReader::make_room() {
  if (capacity - end_ >= block_bytes || start_ == 0) return;
  std::size_t kept = end_ - start_;
  std::memmove(buffer_.get(), buffer_.get() + start_, kept);
  scanned_ -= start_;
  end_ = kept;
  start_ = 0;
}

}  // namespace console
