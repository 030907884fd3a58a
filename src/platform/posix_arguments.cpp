/*
 * Brings the command line to GBK, argument by argument, leaving out the program's name; in a
 * locale that is not UTF-8 the bytes pass as they are.
 */
#include <optional>
#include <string_view>

#include "platform/arguments.h"
#include "platform/gbk_edge.h"
#include "platform/posix_console.h"

namespace console {

namespace {

bool continues_utf8(unsigned char b) { return (b & 0xc0) == 0x80; }

// The length of the well-formed UTF-8 sequence at the start of `text`, or
// 0 when its first byte starts none.
std::size_t sequence_length(std::string_view text) {
  auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = lead < 0x80 ? 1
      : (lead & 0xe0) == 0xc0      ? 2
      : (lead & 0xf0) == 0xe0      ? 3
      : (lead & 0xf8) == 0xf0      ? 4
                                   : 0;
  // A sequence cut short by the end of the argument counts as none, which also keeps the loop
  // inside the text.
  if (length == 0 || length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if (!continues_utf8(static_cast<unsigned char>(text[k]))) return 0;
  return length;
}

// Converts one character at a time, so that a character GBK lacks costs one question mark and not
// the whole argument. A broken sequence costs one for each byte: E4 B8 at the end gives two.
std::string utf8_argument_to_gbk(std::string_view text) {
  std::string gbk;
  while (!text.empty()) {
    std::size_t length = sequence_length(text);
    std::optional<std::string> converted =
        length == 0 ? std::nullopt : utf8_to_gbk(text.substr(0, length));
    gbk += converted ? *converted : "?";
    text.remove_prefix(length == 0 ? 1 : length);
  }
  return gbk;
}

}  // namespace

std::vector<std::string> gbk_arguments(int argc, char** argv) {
  bool utf8 = encoding_from_locale() == Encoding::utf8;
  std::vector<std::string> arguments;
  for (int k = 1; k < argc; ++k)
    arguments.push_back(utf8 ? utf8_argument_to_gbk(argv[k]) : std::string(argv[k]));
  return arguments;
}

}  // namespace console
