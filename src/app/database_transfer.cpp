#include "app/database_transfer.h"

#include <filesystem>
#include <system_error>
#include <variant>
#include <vector>

#include "app/database_start.h"
#include "app/directory_claim.h"
#include "app/pending_saves.h"
#include "command_line/answer.h"
#include "platform/directory_lock.h"
#include "platform/plain_text.h"
#include "records/file_format.h"
#include "records/tables.h"
#include "resume/load.h"
#include "resume/read_files.h"
#include "resume/select_file.h"
#include "saving/commit.h"
#include "store/text_file.h"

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

// Either engine's database: the SQLite file or the server's.
template <class Db>
int export_from(Db& database, const std::string& dir) {
  records::Tables t;
  if (std::optional<std::string> fault = database.load(t)) {
    tell_refusal(*fault);
    return status(ExitStatus::refused_file);
  }
  if (!enter_directory(dir)) return status(ExitStatus::refused_start);
  const files::DirectoryLock lock;  // held to the end
  if (!claim_here(lock)) return status(ExitStatus::refused_start);
  const std::string line = "已导出" + counts(t) + "到 " + dir + "。";
  const std::string students_name(records::student_file_name);
  const std::string courses_name(records::course_file_name);
  const std::string selections_name(records::select_file_name);
  const std::vector<saving::NewContent> contents = {
      {students_name.c_str(), {}, store::pieces_of(records::student_file(), t)},
      {courses_name.c_str(), {}, store::pieces_of(records::course_file(), t)},
      {selections_name.c_str(),
       {},
       [&t](const files::PieceSink& put) { resume::select_file_pieces(t, put); }},
  };
  saving::Committer commits;
  switch (commits.commit(contents)) {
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

template <class Db>
int import_into(Db& database, const std::string& name, const std::string& dir) {
  if (database.holds_records()) {
    tell_refusal("数据库 " + name + " 中已有记录，--import 只能读入不含记录的数据库。");
    return status(ExitStatus::refused_file);
  }
  if (!enter_directory(dir)) return status(ExitStatus::refused_start);
  const files::DirectoryLock lock;  // held to the end
  if (!claim_here(lock)) return status(ExitStatus::refused_start);
  resume::LoadOutcome outcome = resume::load_saved_files(database.limits());
  if (const auto* refused = std::get_if<resume::Refused>(&outcome)) {
    tell_refusal(resume::refusal_text(*refused));
    return status(ExitStatus::refused_file);
  }
  const records::Tables& t = std::get<resume::Loaded>(outcome).tables;
  if (database.import(t) != store::ChangeOutcome::committed) {
    tell_refusal("无法写入数据库 " + name + "（" + database.last_error() + "），数据库没有改动。");
    return 1;
  }
  say("已从 " + dir + " 导入" + counts(t) + "。");
  return status(ExitStatus::success);
}

}  // namespace

int export_records(store::Database& database, const std::string& dir) {
  return export_from(database, dir);
}
int export_records(store::ServerDatabase& database, const std::string& dir) {
  return export_from(database, dir);
}
int import_records(store::Database& database, const std::string& dir) {
  return import_into(database, database.path(), dir);
}
int import_records(store::ServerDatabase& database, const std::string& dir) {
  return import_into(database, database.name(), dir);
}

}  // namespace app
