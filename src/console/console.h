// The console seam: everything the screens print or read passes through one
// Console. Inside the program all text is GBK; a Console is the edge where
// bytes meet the outside world (a terminal, a pipe, or a test's script), and
// any conversion of encodings happens behind it and nowhere else.
#pragma once

#include <string>
#include <string_view>

namespace console {

class Console {
 public:
  virtual ~Console() = default;

  // Queues GBK bytes for output; nothing needs to reach the outside yet.
  virtual void write(std::string_view gbk) = 0;

  // Sends every queued byte out.
  virtual void flush() = 0;

  // Flushes, then gives the next typed line as GBK, with its line break
  // (the last line of the input may lack one). False once input has ended
  // or the run has been told to stop.
  virtual bool next_line(std::string& gbk_line) = 0;

  // Flushes, then waits for one key press; where input is not a terminal,
  // one whole line stands for the key. Never takes text from the line that
  // next_line handed out last. False once input has ended.
  virtual bool wait_key() = 0;

  // The exit status the run should end with: 0, or 128 + the signal that
  // stopped it.
  virtual int exit_status() const { return 0; }
};

// Said in place of a typed line that the encoding edge cannot turn into
// GBK (a character GBK lacks, or bytes that are no text); the line is
// dropped whole, so nothing half-converted reaches a table or a file.
inline constexpr std::string_view unrepresentable_line =
    "输入含有GBK无法表示的字符，该行已忽略。";

// The console that the screens use. main installs the terminal's; tests
// install a scripted one. Installing a console also forgets any line that
// was being read from the previous one.
void use(Console& c);
Console& current();

}  // namespace console
