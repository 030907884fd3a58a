#include "app/overwrite_warning.h"

#include <limits>
#include <span>

#include "platform/file_system.h"
#include "platform/plain_text.h"
#include "platform/start_question.h"

namespace app {

namespace {

constexpr std::string_view heading = "注意：当前目录中的文件已有记录：\n";
constexpr std::string_view explanation =
    "不带 --resume 运行时，程序从空表开始，哪张表一有改动，\n"
    "就用本次运行的记录重写它的文件，文件中原有的记录随之丢失。\n"
    "按 r 从这些文件接着工作（如同 --resume），按 y 仍从空表开始，\n"
    "按其他键退出，不改动任何文件：";
constexpr std::string_view left_untouched = "已退出，没有改动任何文件。\n";

constexpr const char* export_files[] = {"student.txt", "course.txt"};

// A line that holds nothing but its line end.
bool is_empty_line(std::string_view line) { return line.empty() || line == "\r"; }

}  // namespace

std::optional<std::uint64_t> records_in(const char* file_name) {
  files::FileReader file;
  switch (file.open(file_name, std::numeric_limits<std::size_t>::max())) {
    case files::Read::read: break;
    case files::Read::missing: return 0;
    case files::Read::not_regular:
    case files::Read::cannot_read:
    case files::Read::too_large: return std::nullopt;
  }
  // Line by line as the blocks come: the header first, then each line
  // after it is counted once a line that is not empty follows or ends it.
  std::uint64_t lines = 0;    // lines after the header so far
  std::uint64_t records = 0;  // up to the last of them that is not empty
  bool in_header = true;
  std::string line;  // the part of the current line that tells if it is empty
  auto end_line = [&] {
    if (in_header) {
      in_header = false;
    } else {
      ++lines;
      if (!is_empty_line(line)) records = lines;
    }
    line.clear();
  };
  char block[64 * 1024];
  for (;;) {
    files::FileReader::Block b = file.read_some(block);
    if (b.outcome != files::Read::read) return std::nullopt;
    if (b.bytes == 0) break;
    for (char ch : std::span<const char>(block, b.bytes)) {
      if (ch == '\n')
        end_line();
      else if (line.size() < 2)
        line += ch;
    }
  }
  if (!line.empty()) end_line();
  return records;
}

std::string warning_text(const FileHolding (&files)[2]) {
  std::string text(heading);
  for (const FileHolding& f : files) {
    if (f.records && *f.records == 0) continue;
    text += "  ";
    text += f.name;
    text +=
        f.records ? "：" + std::to_string(*f.records) + " 条记录\n" : std::string("：无法读取\n");
  }
  text += explanation;
  return text;
}

WarningAnswer warn_before_overwrite() {
  if (!console::person_at_the_run()) return {};
  FileHolding holdings[2];
  bool any = false;
  for (std::size_t k = 0; k < 2; ++k) {
    holdings[k] = {export_files[k], records_in(export_files[k])};
    if (!holdings[k].records || *holdings[k].records > 0) any = true;
  }
  if (!any) return {};
  console::KeyAnswer answer = console::ask_for_key(warning_text(holdings));
  if (answer.kind == console::KeyAnswer::Kind::key && (answer.key == 'r' || answer.key == 'y')) {
    console::write_text(console::Stream::out, std::string{answer.key, '\n'});
    return {answer.key == 'r' ? PlainStart::as_resumed : PlainStart::as_plain, 0};
  }
  console::write_text(console::Stream::out, "\n");
  if (answer.signal != 0) return {PlainStart::not_at_all, 128 + answer.signal};
  console::write_text(console::Stream::out, left_untouched);
  return {PlainStart::not_at_all, 0};
}

}  // namespace app
