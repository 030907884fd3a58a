#include "app/pending_saves.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/plain_text.h"
#include "records/file_format.h"
#include "saving/commit.h"
#include "saving/commit_record.h"

namespace app {

namespace {

constexpr std::string_view changes_not_saved = "course-select: 有修改未能保存到文件中。\n";

// A name as a line may show it: a record may be damaged or written by
// hand, and its bytes must not steer the terminal.
std::string shown(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

std::string refusal_line(const saving::Settlement& s) {
  using saving::Refusal;
  const std::string file = shown(s.file);
  switch (s.refusal) {
    case Refusal::none: break;
    case Refusal::unreadable_record:
      return "上次运行留下的提交记录 " + file +
          " 无法读取，请确认本目录可以读取后再启动；未改动任何文件。";
    case Refusal::damaged_record:
      return "上次运行留下的提交记录 " + file +
          " 已损坏，无法确定各文件应取哪一版；未改动任何文件，请人工检查。";
    case Refusal::foreign_path:
      return std::string("提交记录 ") + saving::commit_record_name + " 列出的“" + file +
          "”不是本程序保存的文件；未改动任何文件。";
    case Refusal::file_moved_on:
      return file + " 既不是提交记录 " + saving::commit_record_name +
          " 所记修改之前的内容，也不是修改之后的内容，可能已被改动；未改动任何文件。";
    case Refusal::step_failed:
      return std::string("上次运行留下的保存无法完成（") + saving::commit_record_name + "）：" +
          file + " 无法读取或写入，请确认本目录可以写入后再启动。";
  }
  return {};
}

}  // namespace

Settling settle_left_saves() {
  const std::array<std::string_view, 3> names = {
      records::student_file_name, records::course_file_name, records::select_file_name};
  saving::Settlement settled = saving::settle(names);
  if (settled.outcome != saving::Settled::refused) return Settling::settled;
  (void)console::write_text(console::Stream::err, "course-select: " + refusal_line(settled) + "\n");
  return Settling::refused;
}

int status_after_saves(const store::KeptFilesStore& files, int status) {
  bool behind = false;
  for (const std::string& name : files.names_held_by_record()) {
    (void)console::write_text(console::Stream::err,
                              "course-select: 有修改尚未写入 " + name + "，已记在 " +
                                  saving::commit_record_name + " 中，下次启动时完成。\n");
    behind = true;
  }
  if (files.changes_unsaved()) {
    (void)console::write_text(console::Stream::err, changes_not_saved);
    behind = true;
  }
  return behind && status == 0 ? 1 : status;
}

}  // namespace app
