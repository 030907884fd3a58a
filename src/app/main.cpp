// The program: a session on the console (or the pipes) at standard input
// and output, in the working directory. The start is a few steps, each of
// which may end it: the command line is read first, so that --help,
// --version and a bad argument are answered without any lock, terminal
// setup, colour or file; then the run takes the directory's files for
// itself, or is refused; then a save that a killed run left pending is
// settled; with --resume the saved files are loaded next, and a file that
// is not sound stops the start the same way. The store that keeps the
// records is chosen here, once: the plain files, the kept files of
// --resume, or the database of --database.
#ifdef _WIN32
#include "platform/windows_console.h"
#else
#include <unistd.h>

#include "platform/posix_console.h"
#endif
#include "app/database_start.h"
#include "app/database_transfer.h"
#include "app/directory_claim.h"
#include "app/overwrite_warning.h"
#include "app/pending_saves.h"
#include "app/resumed_start.h"
#include "app/runner.h"
#include "app/server_start.h"
#include "command_line/answer.h"
#include "command_line/options.h"
#include "console/installed.h"
#include "platform/arguments.h"
#include "platform/directory_lock.h"
#include "platform/file_system.h"
#include "records/tables.h"
#include "store/database_store.h"
#include "store/kept_files_store.h"
#include "store/plain_files_store.h"
#include "store/server_store.h"
#include "store/server_uri.h"

#include <string>

namespace {

// The session on the console at standard input and output.
// Long screens are paged at a terminal unless `paging` is off.
int run_on_console(records::Tables& tables, store::Store& records_store, std::string_view opening,
                   bool paging) {
#ifdef _WIN32
  (void)paging;
  console::WindowsConsole terminal;
#else
  console::PosixConsole terminal(STDIN_FILENO, STDOUT_FILENO, console::encoding_from_locale());
  terminal.set_paging(paging);
#endif
  console::use(terminal);
  return app::run_session(tables, records_store, opening);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a file or writes a byte.
  files::prepare_process();

  const command_line::Parsed parsed = command_line::parse(console::gbk_arguments(argc, argv));
  if (parsed.verdict != command_line::Verdict::run_session)
    return static_cast<int>(command_line::answer(parsed));

  const bool paging = !parsed.request.no_pager;
  // The run's tables, handed to its store and its screens. Never
  // destroyed: the system takes a run's memory back at its end at once,
  // where freeing a million records one by one would hold up the exit.
  static records::Tables& tables = *new records::Tables;

  // A database run keeps nothing in the working directory: no lock there,
  // no record to settle, no file to read.
  if (parsed.request.database && store::names_server(*parsed.request.database)) {
    const command_line::Request& r = parsed.request;
    const bool transfer = r.export_to || r.import_from;
    app::ServerStart start = app::start_server_run(r, transfer ? nullptr : &tables);
    if (!start.database) return static_cast<int>(command_line::ExitStatus::refused_file);
    if (r.export_to) return app::export_records(*start.database, *r.export_to);
    if (r.import_from) return app::import_records(*start.database, *r.import_from);
    store::ServerStore records_store(*start.database);
    return run_on_console(tables, records_store, start.opening, paging);
  }
  if (parsed.request.database) {
    const command_line::Request& r = parsed.request;
    const bool transfer = r.export_to || r.import_from;
    app::DatabaseStart start = app::start_database_run(r, transfer ? nullptr : &tables);
    if (start.status == app::DatabaseStart::Status::refused)
      return static_cast<int>(command_line::ExitStatus::refused_file);
    store::Database& database = *start.database;
    if (r.export_to) return app::export_records(database, *r.export_to);
    if (r.import_from) return app::import_records(database, *r.import_from);
    store::DatabaseStore records_store(database);
    return run_on_console(tables, records_store, start.opening, paging);
  }

  app::Mode mode = parsed.request.resume ? app::Mode::resumed : app::Mode::plain;
  // Held to the end of the run; the system lets go of it however the run ends.
  const files::DirectoryLock lock;
  if (app::claim_directory(lock, mode) != app::Refusal::none)
    return static_cast<int>(command_line::ExitStatus::refused_start);

  // A plain run over files that hold records asks first, before anything
  // is settled or written; `r` starts as --resume would, checks and all.
  if (mode == app::Mode::plain) {
    const app::WarningAnswer answer = app::warn_before_overwrite();
    if (answer.start == app::PlainStart::not_at_all) return answer.exit_status;
    if (answer.start == app::PlainStart::as_resumed) {
      mode = app::Mode::resumed;
      if (app::claim_directory(lock, mode) != app::Refusal::none)
        return static_cast<int>(command_line::ExitStatus::refused_start);
    }
  }

  // Right after the lock, what a killed run left pending: nothing may read
  // the files, or write stale ones over a commit half carried out, before.
  if (app::settle_left_saves() == app::Settling::refused)
    return static_cast<int>(command_line::ExitStatus::refused_file);

  tables.limits = {parsed.request.capacity.value_or(records::default_capacity),
                   parsed.request.width};
  if (mode == app::Mode::plain) {
    store::PlainFilesStore files(tables);
    return run_on_console(tables, files, {}, paging);
  }
  app::ResumedStart start = app::start_resumed_run(tables.limits, tables);
  if (start.status == app::ResumedStart::Status::refused)
    return static_cast<int>(command_line::ExitStatus::refused_file);
  store::KeptFilesStore files(tables, start.forms);
  return app::status_after_saves(files, run_on_console(tables, files, start.opening, paging));
}
