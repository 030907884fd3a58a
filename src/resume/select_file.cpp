#include "resume/select_file.h"

#include <algorithm>
#include <string_view>

#include "records/file_format.h"
#include "records/tables.h"

namespace resume {

namespace {

// The length of a selection's line, its line end included.
std::size_t line_length(const records::Tables& t, const records::select& chosen) {
  return t.stu.key_at(chosen.s).size() + 1 + t.cou.key_at(chosen.c).size() +
      records::line_end.size();
}

// Writes a selection's line at `at`, which has room for it; gives the end.
char* put_line(char* at, const records::Tables& t, const records::select& chosen) {
  auto put = [&at](std::string_view bytes) { at = std::copy(bytes.begin(), bytes.end(), at); };
  put(t.stu.key_at(chosen.s));
  *at++ = records::cell_separator;
  put(t.cou.key_at(chosen.c));
  put(records::line_end);
  return at;
}

}  // namespace

std::string select_file_content(const records::Tables& t) {
  return files::whole_of([&t](const files::PieceSink& put) { select_file_pieces(t, put); });
}

void select_file_pieces(const records::Tables& t, const files::PieceSink& put) {
  constexpr std::size_t piece_bytes = std::size_t{256} << 10;
  std::string piece = records::select_header() + std::string(records::line_end);
  const std::size_t header = piece.size();
  piece.resize(std::max(piece_bytes, header));
  char* at = piece.data() + header;
  for (const records::select& chosen : t.sel) {
    if (piece.data() + piece.size() - at < static_cast<std::ptrdiff_t>(line_length(t, chosen))) {
      if (!put(std::string_view(piece.data(), static_cast<std::size_t>(at - piece.data())))) return;
      at = piece.data();
    }
    at = put_line(at, t, chosen);
  }
  put(std::string_view(piece.data(), static_cast<std::size_t>(at - piece.data())));
}

std::string select_line(const records::Tables& t, int a) {
  const records::select& chosen = t.sel[static_cast<std::size_t>(a)];
  std::string out(line_length(t, chosen), '\0');
  put_line(out.data(), t, chosen);
  return out;
}

}  // namespace resume
