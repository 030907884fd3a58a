#include "store/text_file.h"

#include "console/output.h"
#include "console/screen_ops.h"

namespace store {

using records::line_end;

files::Opened AppendedFile::open(const char* name, files::Access access) {
  queued_.clear();
  failed_ = false;
  return file_.open(name, access);
}

void AppendedFile::write_line(std::string_view text) {
  queued_ += text;
  queued_ += line_end;
}

void AppendedFile::write_text(std::string_view lines) { queued_ += lines; }

files::Written AppendedFile::flush() {
  if (!queued_.empty() && file_.append(queued_) != files::Written::written) failed_ = true;
  queued_.clear();
  return failed_ ? files::Written::write_failed : files::Written::written;
}

files::Written AppendedFile::close() {
  if (!file_.is_open()) return files::Written::write_failed;
  files::Written sent = flush();
  files::Written closed = file_.close();
  return sent == files::Written::written ? closed : sent;
}

console::Flow report_file_failure(std::string_view message) {
  console::print_line(message);
  return console::pause_screen();
}

std::string file_content(const records::RecordFile& f, const records::Tables& t) {
  return files::whole_of(pieces_of(f, t));
}

void file_pieces(const records::RecordFile& f, const records::Tables& t,
                 const files::PieceSink& put) {
  constexpr std::size_t piece_bytes = std::size_t{256} << 10;
  std::string piece = f.header + std::string(line_end);
  piece.reserve(piece_bytes + 4096);
  for (int pos = 0, n = f.records(t); pos < n; ++pos) {
    f.add_line(t, pos, piece);
    if (piece.size() >= piece_bytes) {
      if (!put(piece)) return;
      piece.clear();
    }
  }
  put(piece);
}

files::ContentPieces pieces_of(const records::RecordFile& f, const records::Tables& t) {
  return [&f, &t](const files::PieceSink& put) { file_pieces(f, t, put); };
}

}  // namespace store
