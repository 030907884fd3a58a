// The POSIX console edge itself, fed any bytes as typed input, in both
// encodings, checked against small models of what it promises:
//
//  (a) the reads get exactly the typed lines, less those longer than
//      console::max_line_bytes (a line break not counted), less in UTF-8
//      those that are no UTF-8 or hold a character GBK lacks (iconv,
//      called here line by line, decides), with zero bytes erased and a
//      line left empty by that skipped; a pause takes one whole raw line;
//  (b) the console writes one message for each dropped line and nothing
//      else: its output is exactly those messages, in order;
//  (c) a word read never holds a zero byte or white space;
//  (d) GBK written through the console in chunks of any size, with
//      flushes anywhere, comes out in UTF-8 exactly as the whole converted
//      at once (a character split across sends comes out whole), and in
//      GBK mode unchanged.
//
// The data:
//   byte 0   bit 0: the terminal speaks UTF-8 (else GBK, bytes unchanged);
//            bit 1: input comes through a pipe (else, and when a pipe
//            cannot hold it all, a memory file);
//            bits 2-4: the output queue's capacity, one of
//            1, 2, 3, 5, 64, 4096, 65535, 65536 bytes
//   byte 1,2 the seed of the reads' order and of the output's chunk sizes
//   the rest the typed input, in which 0x01 k b stands for k * 1024 copies
//            of the byte b (k = 0: one b, so 0x01 0x00 0x01 is a plain
//            0x01), so that a line past the limit fits in a small
//            -max_len; a 0x01 without two bytes after it is itself. The
//            expanded input stops growing at 512 KiB.
// Short data reads as zeros where bytes are missing.
//
// The console catches the signals that would end a run while it lives, and
// remembers one for good. libFuzzer's own (its timer's SIGALRM, a Ctrl-C)
// are therefore held back in every thread, and let through between runs
// only, once libFuzzer's handlers are back. Nothing here can wait: the input
// is all there and its end known before a run starts.
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/installed.h"
#include "console/read.h"
#include "platform/console.h"
#include "platform/gbk_edge.h"
#include "platform/line_reader.h"
#include "platform/posix_console.h"
#include "platform/posix_terminal.h"
#include "work_directory.h"

namespace {

constexpr std::array<std::size_t, 8> capacities = {1, 2, 3, 5, 64, 4096, 65535, 65536};
constexpr std::size_t header_bytes = 3;
constexpr std::size_t expanded_limit = 512u << 10;

// ---- failures -------------------------------------------------------------

std::string shown(std::string_view bytes) {
  std::string out;
  std::size_t limit = 120;
  for (std::size_t k = 0; k < bytes.size() && k < limit; ++k) {
    unsigned char ch = static_cast<unsigned char>(bytes[k]);
    if (ch >= 0x20 && ch < 0x7f && ch != '\\') {
      out += static_cast<char>(ch);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", ch);
      out += hex;
    }
  }
  if (bytes.size() > limit) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return "\"" + out + "\"";
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "edge_fuzzer: %s\n", what.c_str());
  std::abort();
}

// ---- the data -------------------------------------------------------------

struct Case {
  bool utf8 = false;
  bool through_pipe = false;
  std::size_t capacity = 1;
  std::uint64_t seed = 0;
  std::string input;  // expanded
};

Case parse(const std::uint8_t* data, std::size_t size) {
  auto at = [&](std::size_t k) -> std::uint8_t { return k < size ? data[k] : 0; };
  Case c;
  c.utf8 = (at(0) & 1) != 0;
  c.through_pipe = (at(0) & 2) != 0;
  c.capacity = capacities[(at(0) >> 2) & 7];
  c.seed = at(1) | static_cast<std::uint64_t>(at(2)) << 8;
  for (std::size_t p = header_bytes; p < size;) {
    if (data[p] == 0x01 && p + 2 < size) {
      std::size_t n = data[p + 1] == 0 ? 1 : std::size_t{data[p + 1]} * 1024;
      n = std::min(n, expanded_limit - std::min(expanded_limit, c.input.size()));
      c.input.append(n, static_cast<char>(data[p + 2]));
      p += 3;
    } else {
      c.input.push_back(static_cast<char>(data[p++]));
    }
  }
  return c;
}

struct Random {
  std::uint64_t state;
  explicit Random(std::uint64_t seed) : state(seed * 0x9e3779b97f4a7c15ull + 1) {}
  std::uint64_t next() {  // splitmix64
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

// ---- GBK -> UTF-8, one character at a time --------------------------------

// What iconv makes of each GBK byte and pair on its own, asked once: the
// model of the output converts a character at a time from these.
struct GbkChart {
  enum class Single { text, lead, no_gbk };
  std::array<Single, 256> single{};
  std::array<std::string, 256> single_text;
  std::vector<std::optional<std::string>> pair = std::vector<std::optional<std::string>>(65536);

  GbkChart() {
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) fail("no GBK converter");
    auto ask = [&](std::string_view in, std::string& out) -> int {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      char buffer[16];
      char* src = const_cast<char*>(in.data());
      std::size_t src_left = in.size();
      char* dst = buffer;
      std::size_t dst_left = sizeof buffer;
      std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
      out.assign(buffer, sizeof buffer - dst_left);
      if (r == static_cast<std::size_t>(-1)) return errno;
      return src_left == 0 ? 0 : EINVAL;
    };
    for (int b = 0; b < 256; ++b) {
      char one = static_cast<char>(b);
      int e = ask({&one, 1}, single_text[b]);
      single[b] = e == 0 ? Single::text : e == EINVAL ? Single::lead : Single::no_gbk;
      if (single[b] != Single::lead) continue;
      for (int t = 0; t < 256; ++t) {
        char two[2] = {one, static_cast<char>(t)};
        std::string text;
        if (ask({two, 2}, text) == 0) pair[b << 8 | t] = text;
      }
    }
    iconv_close(cd);
  }
};

const GbkChart& chart() {
  static const GbkChart c;
  return c;
}

// The whole of gbk in UTF-8: a byte that is no GBK, or a lead byte that its
// next byte does not complete, shows as U+FFFD; a lead byte at the very end
// waits for a byte that never comes.
std::string gbk_to_utf8_model(std::string_view gbk) {
  const GbkChart& c = chart();
  std::string out;
  for (std::size_t k = 0; k < gbk.size();) {
    unsigned char b = static_cast<unsigned char>(gbk[k]);
    switch (c.single[b]) {
      case GbkChart::Single::text:
        out += c.single_text[b];
        k += 1;
        break;
      case GbkChart::Single::no_gbk:
        out += "\xef\xbf\xbd";
        k += 1;
        break;
      case GbkChart::Single::lead:
        if (k + 1 == gbk.size()) return out;
        if (const auto& text = c.pair[b << 8 | static_cast<unsigned char>(gbk[k + 1])]) {
          out += *text;
          k += 2;
        } else {
          out += "\xef\xbf\xbd";
          k += 1;
        }
        break;
    }
  }
  return out;
}

// ---- the typed lines and the reads -----------------------------------------

bool is_space(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

enum class Drop { too_long, unrepresentable };

// The reads as the console should serve them from the raw input.
class Reads {
 public:
  Reads(std::string_view input, bool utf8) : utf8_(utf8) {
    for (std::size_t start = 0; start < input.size();) {
      std::size_t end = input.find('\n', start);
      end = end == std::string_view::npos ? input.size() : end + 1;
      raw_.push_back(input.substr(start, end - start));
      start = end;
    }
    if (utf8_) {
      to_gbk_ = iconv_open("GBK", "UTF-8");
      if (to_gbk_ == reinterpret_cast<iconv_t>(-1)) fail("no UTF-8 converter");
    }
  }
  ~Reads() {
    if (utf8_) iconv_close(to_gbk_);
  }
  Reads(const Reads&) = delete;
  Reads& operator=(const Reads&) = delete;

  std::optional<char> read_char() {
    if (pos_ >= line_.size() && !fetch()) return std::nullopt;
    return line_[pos_++];
  }

  std::optional<std::string> read_word() {
    if (!skip_space()) return std::nullopt;
    std::size_t start = pos_;
    while (pos_ < line_.size() && !is_space(line_[pos_])) ++pos_;
    return line_.substr(start, pos_ - start);
  }

  console::NumberRead read_number() {
    using Status = console::NumberRead::Status;
    if (!skip_space()) return {Status::ended};
    bool negative = false;
    if (line_[pos_] == '+' || line_[pos_] == '-') negative = line_[pos_++] == '-';
    auto digit = [&] { return pos_ < line_.size() && line_[pos_] >= '0' && line_[pos_] <= '9'; };
    if (!digit()) return {Status::not_a_number};
    // Past 2^31 the value only saturates; ten digits more cannot matter.
    std::int64_t magnitude = 0;
    for (; digit(); ++pos_)
      if (magnitude < (std::int64_t{1} << 40)) magnitude = magnitude * 10 + (line_[pos_] - '0');
    std::int64_t value = negative ? -magnitude : magnitude;
    value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max());
    return {Status::number, static_cast<std::int32_t>(value)};
  }

  void flush_input() { pos_ = line_.size(); }

  bool wait_key() {
    if (next_ == raw_.size()) return false;
    ++next_;
    return true;
  }

  bool exhausted() const { return next_ == raw_.size() && pos_ >= line_.size(); }
  const std::vector<Drop>& drops() const { return drops_; }

 private:
  bool skip_space() {
    for (;;) {
      while (pos_ < line_.size() && is_space(line_[pos_])) ++pos_;
      if (pos_ < line_.size()) return true;
      if (!fetch()) return false;
    }
  }

  bool fetch() {
    pos_ = 0;
    while (next_ < raw_.size()) {
      std::string_view raw = raw_[next_++];
      std::string_view text = raw;
      if (text.ends_with('\n')) text.remove_suffix(text.ends_with("\r\n") ? 2 : 1);
      if (text.size() > console::max_line_bytes) {
        drops_.push_back(Drop::too_long);
        continue;
      }
      if (utf8_ && !to_gbk(raw)) {
        drops_.push_back(Drop::unrepresentable);
        continue;
      }
      if (!utf8_) line_.assign(raw);
      std::erase(line_, '\0');
      if (!line_.empty()) return true;
    }
    line_.clear();
    return false;
  }

  bool to_gbk(std::string_view raw) {
    iconv(to_gbk_, nullptr, nullptr, nullptr, nullptr);
    line_.resize(raw.size() * 2 + 8);
    char* src = const_cast<char*>(raw.data());
    std::size_t src_left = raw.size();
    char* dst = line_.data();
    std::size_t dst_left = line_.size();
    std::size_t r = iconv(to_gbk_, &src, &src_left, &dst, &dst_left);
    line_.resize(line_.size() - dst_left);
    return r != static_cast<std::size_t>(-1) && src_left == 0;
  }

  bool utf8_;
  iconv_t to_gbk_{};
  std::vector<std::string_view> raw_;  // the typed lines, line breaks kept
  std::size_t next_ = 0;               // the first raw line not taken yet
  std::string line_;                   // the current line, as the reads see it
  std::size_t pos_ = 0;                // its first byte not read yet
  std::vector<Drop> drops_;
};

// ---- descriptors ------------------------------------------------------------

int memory_file(const char* name, std::string_view content) {
  int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) fail("memfd_create failed");
  for (std::string_view rest = content; !rest.empty();) {
    ssize_t n = write(fd, rest.data(), rest.size());
    if (n <= 0) fail("cannot fill a memory file");
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (lseek(fd, 0, SEEK_SET) != 0) fail("lseek failed");
  return fd;
}

// A pipe that already holds all of content and whose writer has gone, or -1
// when the pipe cannot hold that much.
int filled_pipe(std::string_view content) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) fail("pipe2 failed");
  int room =
      fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(std::max<std::size_t>(content.size(), 4096)));
  if (room < 0 || static_cast<std::size_t>(room) < content.size()) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  for (std::string_view rest = content; !rest.empty();) {
    ssize_t n = write(fds[1], rest.data(), rest.size());
    if (n <= 0) fail("cannot fill a pipe");
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  close(fds[1]);
  return fds[0];
}

std::string whole_file(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) fail("fstat failed");
  std::string out(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < out.size()) {
    ssize_t n = pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(got));
    if (n <= 0) fail("cannot read back the output");
    got += static_cast<std::size_t>(n);
  }
  return out;
}

// The signals the console catches while it lives.
sigset_t held_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                  SIGXCPU, SIGTSTP, SIGTTIN, SIGTTOU})
    sigaddset(&set, sig);
  return set;
}

// ---- the two runs --------------------------------------------------------------

const char* op_names[] = {"read_char",   "read_word", "read_number",
                          "flush_input", "skip_char", "wait_key"};

// The reads, in an order the seed picks, on a console whose input is the
// typed bytes; then what it wrote.
void check_reads(const Case& c) {
  int in_fd = c.through_pipe ? filled_pipe(c.input) : -1;
  if (in_fd < 0) in_fd = memory_file("edge-input", c.input);
  int out_fd = memory_file("edge-output", "");
  console::Encoding encoding = c.utf8 ? console::Encoding::utf8 : console::Encoding::gbk;
  Reads model(c.input, c.utf8);
  Random random(c.seed);
  {
    console::PosixConsole edge(in_fd, out_fd, encoding, c.capacity);
    console::use(edge);
    // Nearly every op takes a byte or more (a read_number that finds no
    // number is followed by a read_char); this bound is far above what the
    // input needs, and stops a console that no longer hands out its lines.
    std::size_t ops_left = 4 * c.input.size() + 1000;
    for (std::size_t op_number = 0;; ++op_number) {
      bool last = model.exhausted();
      std::size_t op = last ? 0 : random.below(16);
      op = op < 5 ? 0 : op < 9 ? 1 : op < 11 ? 2 : op < 13 ? 3 : op < 15 ? 4 : 5;
      auto mismatch = [&](const std::string& expected, const std::string& got) {
        fail(std::string(c.utf8 ? "UTF-8" : "GBK") + " input, op " + std::to_string(op_number) +
             " (" + op_names[op] + "): expected " + expected + ", got " + got);
      };
      auto char_text = [](std::optional<char> ch) {
        return ch ? shown({&*ch, 1}) : std::string("end of input");
      };
      auto word_text = [](const std::optional<std::string>& w) {
        return w ? shown(*w) : std::string("end of input");
      };
      if (ops_left-- == 0) fail("the reads made no progress");
      switch (op) {
        case 0: {
          std::optional<char> want = model.read_char(), got = console::read_char();
          if (want != got) mismatch(char_text(want), char_text(got));
          break;
        }
        case 1: {
          std::optional<std::string> want = model.read_word(), got = console::read_word();
          if (got && (got->empty() || std::ranges::any_of(*got, [](char ch) {
                        return ch == '\0' || is_space(ch);
                      })))
            mismatch("a word without zero bytes or white space", word_text(got));
          if (want != got) mismatch(word_text(want), word_text(got));
          break;
        }
        case 2: {
          console::NumberRead want = model.read_number(), got = console::read_number();
          if (want.status != got.status || want.value != got.value)
            mismatch("status " + std::to_string(static_cast<int>(want.status)) + " value " +
                         std::to_string(want.value),
                     "status " + std::to_string(static_cast<int>(got.status)) + " value " +
                         std::to_string(got.value));
          if (want.status == console::NumberRead::Status::not_a_number) {
            std::optional<char> w = model.read_char(), g = console::read_char();
            if (w != g) mismatch(char_text(w), char_text(g));
          }
          break;
        }
        case 3:
          model.flush_input();
          console::flush_input();
          break;
        case 4: {
          bool want = model.read_char().has_value(),
               got = console::skip_char() == console::Flow::go_on;
          if (want != got)
            mismatch(want ? "a character" : "end of input", got ? "a character" : "end of input");
          break;
        }
        case 5: {
          bool want = model.wait_key(), got = edge.wait_key();
          if (want != got)
            mismatch(want ? "a line for the key" : "end of input", got ? "a line" : "end of input");
          break;
        }
      }
      if (last) break;  // the read after the last byte found the end too
    }
    // Input has ended for every kind of read.
    if (console::read_word() ||
        console::read_number().status != console::NumberRead::Status::ended || edge.wait_key())
      fail("a read after the end of input found more");
    edge.finish();
    // A stop by a signal shows as 128 + its number.
    if (edge.exit_status() > 128) fail("a signal reached the console; the run cannot be judged");
    if (edge.exit_status() != 0) fail("exit status " + std::to_string(edge.exit_status()));
  }
  std::string expected;
  for (Drop d : model.drops()) {
    expected += d == Drop::too_long ? console::line_too_long : console::unrepresentable_line;
    expected += "\n";
  }
  std::string message_too_long(console::line_too_long),
      message_unrepresentable(console::unrepresentable_line);
  if (c.utf8) {
    expected = gbk_to_utf8_model(expected);
    message_too_long = gbk_to_utf8_model(message_too_long);
    message_unrepresentable = gbk_to_utf8_model(message_unrepresentable);
  }
  std::string written = whole_file(out_fd);
  auto count = [&](const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = written.find(needle); at != std::string::npos;
         at = written.find(needle, at + 1))
      ++n;
    return n;
  };
  std::size_t messages = count(message_too_long) + count(message_unrepresentable);
  if (messages != model.drops().size())
    fail(std::to_string(model.drops().size()) + " lines dropped, " + std::to_string(messages) +
         " messages written");
  if (written != expected) fail("output " + shown(written) + ", expected " + shown(expected));
  close(in_fd);
  close(out_fd);
}

// The typed bytes, taken for GBK output, written through a console in the
// chunks the seed picks. At most 256 queues' worth, and 256 KiB: with a
// queue of a byte or two every byte is a system call, and more bytes would
// find nothing new.
void check_output(const Case& c) {
  std::string_view text =
      std::string_view(c.input).substr(0, std::min<std::size_t>(c.capacity * 256, 256u << 10));
  static const int no_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (no_input < 0) fail("no /dev/null");
  int out_fd = memory_file("edge-output", "");
  Random random(c.seed ^ 0x5555);
  {
    console::PosixConsole edge(
        no_input, out_fd, c.utf8 ? console::Encoding::utf8 : console::Encoding::gbk, c.capacity);
    std::string_view rest = text;
    while (!rest.empty()) {
      std::size_t pick = random.below(8);
      std::size_t n = pick < 5 ? pick + 1
          : pick == 5          ? random.below(100)
                               : random.below(rest.size() + 1);
      n = std::min(n, rest.size());
      edge.write(rest.substr(0, n));
      rest.remove_prefix(n);
      if (random.below(4) == 0) edge.flush();
    }
    edge.finish();
  }
  std::string written = whole_file(out_fd);
  close(out_fd);
  if (!c.utf8) {
    if (written != text) fail("GBK output changed: " + shown(written) + ", written " + shown(text));
    return;
  }
  std::string expected = gbk_to_utf8_model(text);
  if (written != expected)
    fail("UTF-8 output in chunks " + shown(written) + ", the whole converted " + shown(expected));
  console::GbkToUtf8 at_once;
  if (std::string_view(at_once.push(text)) != expected)
    fail("the converter disagrees with iconv one character at a time on " + shown(text));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzing::make_paths_absolute(argc, argv);
  fuzzing::enter_work_directory("course-select-edge-fuzz");
  // Before libFuzzer starts its threads, which inherit the mask.
  sigset_t held = held_signals();
  pthread_sigmask(SIG_BLOCK, &held, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sigset_t held = held_signals();
  Case c = parse(data, size);
  check_reads(c);
  check_output(c);
  // The console's handlers are gone: what came meanwhile goes to
  // libFuzzer's, and the next run holds them back again.
  pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
  pthread_sigmask(SIG_BLOCK, &held, nullptr);
  return 0;
}
