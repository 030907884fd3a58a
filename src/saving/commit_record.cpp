#include "saving/commit_record.h"

#include <charconv>

namespace saving {

namespace {

constexpr std::string_view first_line_v1 = "course-select commit 1\n";
constexpr std::string_view first_line = "course-select commit 2\n";
constexpr std::string_view end_word = "end\t";

// Fills the digits from the right and keeps leading zeros: 0x1A gives "0000001a".
std::string hex8(std::uint32_t value) {
  std::string out(8, '0');
  for (int k = 7; k >= 0; --k, value >>= 4)
    out[static_cast<std::size_t>(k)] = "0123456789abcdef"[value & 15];
  return out;
}

// Takes the text up to the next `stop` from `rest`; nullopt when there is
// none.
std::optional<std::string_view> take_until(std::string_view& rest, char stop) {
  std::size_t at = rest.find(stop);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view part = rest.substr(0, at);
  rest.remove_prefix(at + 1);
  return part;
}

// The whole text must be the number: empty text, trailing characters and overflow give nullopt.
// Base 16 also demands the eight digits hex8 writes.
template <typename Number>
std::optional<Number> number_in(std::string_view text, int base) {
  Number value{};
  if (text.empty() || (base == 16 && text.size() != 8)) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The two before fields of a line.
std::string state_fields(const FileState& s) {
  switch (s.known) {
    case FileState::Known::content: return std::to_string(s.length) + "\t" + hex8(s.checksum);
    case FileState::Known::absent: return "-\t-";
    case FileState::Known::unknown: break;
  }
  return "?\t?";
}

std::optional<FileState> parse_state(std::string_view length, std::string_view checksum) {
  if (length == "-" && checksum == "-") return FileState{FileState::Known::absent, 0, 0};
  if (length == "?" && checksum == "?") return FileState{};
  std::optional<std::uint64_t> l = number_in<std::uint64_t>(length, 10);
  std::optional<std::uint32_t> c = number_in<std::uint32_t>(checksum, 16);
  if (!l || !c) return std::nullopt;
  return FileState{FileState::Known::content, *l, *c};
}

std::optional<CommittedFile> parse_line(std::string_view line, bool with_before) {
  std::optional<std::string_view> length = take_until(line, '\t');
  std::optional<std::string_view> checksum = take_until(line, '\t');
  if (!length || !checksum) return std::nullopt;
  FileState before;
  if (with_before) {
    std::optional<std::string_view> old_length = take_until(line, '\t');
    std::optional<std::string_view> old_checksum = take_until(line, '\t');
    if (!old_length || !old_checksum) return std::nullopt;
    std::optional<FileState> state = parse_state(*old_length, *old_checksum);
    if (!state) return std::nullopt;
    before = *state;
  }
  if (line.empty()) return std::nullopt;
  std::optional<std::uint64_t> l = number_in<std::uint64_t>(*length, 10);
  std::optional<std::uint32_t> c = number_in<std::uint32_t>(*checksum, 16);
  if (!l || !c) return std::nullopt;
  return CommittedFile{std::string(line), *l, *c, before};
}

}  // namespace

CommittedFile committed(std::string path, std::string_view content) {
  return {std::move(path), content.size(), checksum_of(content), {}};
}

// The length is compared first, so content of another size is never checksummed.
bool holds(const CommittedFile& file, std::string_view bytes) {
  return bytes.size() == file.length && checksum_of(bytes) == file.checksum;
}

std::optional<std::string> record_bytes(const std::vector<CommittedFile>& files) {
  std::string out(first_line);
  for (const CommittedFile& f : files) {
    if (f.path.empty() || f.path.find_first_of("\t\r\n") != std::string::npos) return std::nullopt;
    out += std::to_string(f.length) + "\t" + hex8(f.checksum) + "\t" + state_fields(f.before) +
        "\t" + f.path + "\n";
  }
  std::uint32_t whole = checksum_of(out);
  out += std::string(end_word) + hex8(whole) + "\n";
  return out;
}

std::optional<std::vector<CommittedFile>> parse_record(std::string_view bytes) {
  // The last line first: its checksum covers everything above it.
  if (bytes.size() < end_word.size() + 9 || bytes.back() != '\n') return std::nullopt;
  std::size_t last = bytes.rfind('\n', bytes.size() - 2);
  if (last == std::string_view::npos) return std::nullopt;
  std::string_view body = bytes.substr(0, last + 1);
  std::string_view end_line = bytes.substr(last + 1, bytes.size() - last - 2);
  if (end_line.substr(0, end_word.size()) != end_word) return std::nullopt;
  std::optional<std::uint32_t> sum = number_in<std::uint32_t>(end_line.substr(end_word.size()), 16);
  if (!sum || *sum != checksum_of(body)) return std::nullopt;

  bool with_before = false;
  if (body.substr(0, first_line.size()) == first_line) {
    with_before = true;
  } else if (body.substr(0, first_line_v1.size()) != first_line_v1) {
    return std::nullopt;
  }
  body.remove_prefix(first_line.size());
  std::vector<CommittedFile> files;
  while (!body.empty()) {
    std::optional<std::string_view> line = take_until(body, '\n');
    if (!line) return std::nullopt;
    std::optional<CommittedFile> file = parse_line(*line, with_before);
    if (!file) return std::nullopt;
    files.push_back(std::move(*file));
  }
  return files;
}

}  // namespace saving
