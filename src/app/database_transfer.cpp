#include "app/database_transfer.h"

#include <filesystem>
#include <system_error>
#include <variant>
#include <vector>

#include "app/database_start.h"
#include "app/directory_claim.h"
#include "app/pending_saves.h"
#include "command_line/answer.h"
#include "courses/course_screens.h"
#include "platform/directory_lock.h"
#include "platform/plain_text.h"
#include "record_screens/export_file.h"
#include "records/tables.h"
#include "resume/file_format.h"
#include "resume/load.h"
#include "resume/read_files.h"
#include "resume/select_file.h"
#include "saving/commit.h"
#include "students/student_screens.h"

namespace app {

namespace {

namespace fs = std::filesystem;
using command_line::ExitStatus;

int status(ExitStatus s) { return static_cast<int>(s); }

std::string counts(const records::Tables& t) {
  return "学生 " + std::to_string(t.stu.size()) + " 条、课程 " + std::to_string(t.cou.size()) +
      " 条、选课记录 " + std::to_string(t.sel.size()) + " 条";
}

void say(const std::string& line) { console::write_text(console::Stream::out, line + "\n"); }

// Works in DIR from here on; false with the refusal told when it cannot.
bool enter_directory(const std::string& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    tell_refusal("目录 " + dir + " 不存在。");
    return false;
  }
  fs::current_path(dir, ec);
  if (ec) tell_refusal("无法进入目录 " + dir + "。");
  return !ec;
}

// DIR's lock taken and its pending save settled, as a resumed run's start
// does; false with the refusal told when either cannot be.
bool claim_here(const files::DirectoryLock& lock) {
  return claim_directory(lock, Mode::resumed) == Refusal::none &&
      settle_left_saves() == Settling::settled;
}

}  // namespace

int export_records(store::Database& database, const std::string& dir) {
  records::Tables t;
  if (std::optional<std::string> fault = database.load(t, store::StudentRoom::reserved)) {
    tell_refusal(*fault);
    return status(ExitStatus::refused_file);
  }
  if (!enter_directory(dir)) return status(ExitStatus::refused_start);
  const files::DirectoryLock lock;  // held to the end
  if (!claim_here(lock)) return status(ExitStatus::refused_start);
  const std::string line = "已导出" + counts(t) + "到 " + dir + "。";
  records::install(std::move(t));
  const std::string students_name(resume::student_file_name);
  const std::string courses_name(resume::course_file_name);
  const std::string selections_name(resume::select_file_name);
  const std::vector<saving::NewContent> contents = {
      {students_name.c_str(),
       {},
       [](const files::PieceSink& put) { record_screens::export_pieces(students::kind(), put); }},
      {courses_name.c_str(),
       {},
       [](const files::PieceSink& put) { record_screens::export_pieces(courses::kind(), put); }},
      {selections_name.c_str(), {}, resume::select_file_pieces},
  };
  switch (saving::commit(contents)) {
    case saving::Committed::saved: say(line); return status(ExitStatus::success);
    case saving::Committed::renames_pending:
      // The commit counted: the next run in DIR completes it.
      tell_refusal(
          "已导出，但有文件尚未改名到位，已记在 .course-select.commit 中，"
          "下次在该目录启动时完成。");
      return 1;
    case saving::Committed::cannot_open:
    case saving::Committed::write_failed: break;
  }
  tell_refusal("无法把记录写入目录 " + dir + "，目录中的文件没有改动。");
  return 1;
}

int import_records(store::Database& database, const std::string& dir) {
  if (database.holds_records()) {
    tell_refusal("数据库 " + database.path() + " 中已有记录，--import 只能读入不含记录的数据库。");
    return status(ExitStatus::refused_file);
  }
  if (!enter_directory(dir)) return status(ExitStatus::refused_start);
  const files::DirectoryLock lock;  // held to the end
  if (!claim_here(lock)) return status(ExitStatus::refused_start);
  records::reset_tables(database.limits());
  resume::LoadOutcome outcome = resume::load_saved_files(database.limits());
  if (const auto* refused = std::get_if<resume::Refused>(&outcome)) {
    tell_refusal(resume::refusal_text(*refused));
    return status(ExitStatus::refused_file);
  }
  const records::Tables& t = records::tables();
  if (database.import(t) != store::Outcome::committed) {
    tell_refusal("无法写入数据库 " + database.path() + "（" + database.last_error() +
                 "），数据库没有改动。");
    return 1;
  }
  say("已从 " + dir + " 导入" + counts(t) + "。");
  return status(ExitStatus::success);
}

}  // namespace app
