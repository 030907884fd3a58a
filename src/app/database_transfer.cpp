#include "app/database_transfer.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/database_start.h"
#include "app/directory_claim.h"
#include "app/pending_saves.h"
#include "command_line/answer.h"
#include "platform/clock.h"
#include "platform/directory_lock.h"
#include "platform/grouped_number.h"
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

// The progress line of one transfer on standard error, when that is a
// terminal that can draw it again over itself.
class Progress {
 public:
  // `doing` names the transfer ("导入中"); `all` is its records; it
  // began when its run did, the reading of its records included.
  Progress(std::string_view doing, std::int64_t all, long long began_ms)
      : doing_(doing),
        all_(all),
        shown_(console::redraws_in_place(console::Stream::err)),
        next_(began_ms + progress_delay_ms) {}

  ~Progress() { finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // `done` records of all are done now.
  void tell(std::int64_t done) {
    if (!shown_) return;
    const long long now = timing::monotonic_ms();
    if (now < next_) return;
    next_ = now + progress_interval_ms;
    std::string line = "\r" + doing_ + "：已完成 " +
        text::grouped(static_cast<std::uint64_t>(done)) + " / " +
        text::grouped(static_cast<std::uint64_t>(all_)) + " 条记录";
    // The numbers only grow, but a shorter line must still cover a longer one.
    const std::size_t width = line.size() - 1;
    line.append(drawn_ > width ? drawn_ - width : 0, ' ');
    drawn_ = std::max(drawn_, width);
    console::write_text(console::Stream::err, line);
  }

  // Erases the line, if it was drawn, so that what follows starts on a
  // clean line: spaces over it, the cursor back at its start.
  void finish() {
    if (drawn_ == 0) return;
    std::string blank(drawn_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    console::write_text(console::Stream::err, blank);
    drawn_ = 0;
  }

 private:
  std::string doing_;
  std::int64_t all_;
  bool shown_;
  long long next_;         // the earliest time the line is drawn again
  std::size_t drawn_ = 0;  // the GBK bytes (columns) of the line on screen, 0 when none
};

// A file's writer that counts the record lines it passes on (each ends in
// a line feed; the header's is not a record) into the transfer's progress.
files::PieceSink counting(const files::PieceSink& put, std::int64_t& done, Progress& progress) {
  return [&put, &done, &progress, header = true](std::string_view piece) mutable {
    std::int64_t lines = std::count(piece.begin(), piece.end(), '\n');
    if (header && lines > 0) {
      --lines;
      header = false;
    }
    done += lines;
    progress.tell(done);
    return put(piece);
  };
}

// Either engine's database: the SQLite file or the server's.
template <class Db>
int export_from(Db& database, const std::string& dir) {
  const long long began = timing::monotonic_ms();
  records::Tables t;
  // An SQLite export sets aside room for every student at once, so that
  // the table never doubles while it is read.
  std::optional<std::string> fault;
  if constexpr (std::is_same_v<Db, store::Database>)
    fault = database.load(t, store::StudentRoom::reserved);
  else
    fault = database.load(t);
  if (fault) {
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
  const std::int64_t all = t.stu.size() + t.cou.size() + static_cast<std::int64_t>(t.sel.size());
  Progress progress("导出中", all, began);
  std::int64_t done = 0;
  const files::ContentPieces students = store::pieces_of(records::student_file(), t);
  const files::ContentPieces courses = store::pieces_of(records::course_file(), t);
  const std::vector<saving::NewContent> contents = {
      {students_name.c_str(),
       {},
       [&](const files::PieceSink& put) { students(counting(put, done, progress)); }},
      {courses_name.c_str(),
       {},
       [&](const files::PieceSink& put) { courses(counting(put, done, progress)); }},
      {selections_name.c_str(),
       {},
       [&](const files::PieceSink& put) {
         resume::select_file_pieces(t, counting(put, done, progress));
       }},
  };
  saving::Committer commits;
  const saving::Committed committed = commits.commit(contents);
  progress.finish();
  switch (committed) {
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
  const long long began = timing::monotonic_ms();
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
  Progress progress("导入中", t.stu.size() + t.cou.size() + static_cast<std::int64_t>(t.sel.size()),
                    began);
  const store::ChangeOutcome imported =
      database.import(t, [&](std::int64_t done, std::int64_t) { progress.tell(done); });
  progress.finish();
  if (imported != store::ChangeOutcome::committed) {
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
