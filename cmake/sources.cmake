# The program's sources, one list for the program, the tests and the
# fuzzers. The platform folder's files for one system only carry its name.
# Sessions: everything a run of screens needs, on any platform.
set(COURSE_SELECT_SOURCES
  src/records/tables.cpp
  src/records/gbk_word.cpp
  src/records/file_format.cpp
  src/platform/console.cpp
  src/platform/line_reader.cpp
  src/platform/read_whole.cpp
  src/saving/whole_file.cpp
  src/saving/checksum.cpp
  src/saving/commit_record.cpp
  src/saving/commit.cpp
  src/console/input.cpp
  src/console/output.cpp
  src/console/read.cpp
  src/console/screen_ops.cpp
  src/console/row.cpp
  src/resume/select_file.cpp
  src/resume/fault_texts.cpp
  src/resume/line_checks.cpp
  src/resume/work_pool.cpp
  src/resume/selection_lines.cpp
  src/resume/load.cpp
  src/resume/read_files.cpp
  src/resume/kept_files.cpp
  src/store/change_log.cpp
  src/store/change_told.cpp
  src/store/text_file.cpp
  src/store/entry_file.cpp
  src/store/text_store.cpp
  src/store/plain_files_store.cpp
  src/store/kept_files_store.cpp
  src/record_screens/fields.cpp
  src/record_screens/field_input.cpp
  src/record_screens/entry.cpp
  src/record_screens/lookup.cpp
  src/record_screens/list_edit_delete.cpp
  src/students/student_kind.cpp
  src/courses/course_kind.cpp
  src/selection/choose.cpp
  src/selection/statistic.cpp
  src/menus/menus.cpp
  src/app/runner.cpp
  src/app/directory_claim.cpp
  src/app/resumed_start.cpp
  src/app/pending_saves.cpp
  src/app/database_start.cpp
  src/app/server_start.cpp
  src/app/database_transfer.cpp
  src/app/overwrite_warning.cpp
)
# The --database store on SQLite, and what stands in for it in a Windows
# program built without SQLite.
set(COURSE_SELECT_SQLITE_SOURCES
  src/store/sqlite_handles.cpp
  src/store/schema.cpp
  src/store/database_file.cpp
  src/store/database.cpp
  src/store/wal_index_watch.cpp
)
# How the store reaches SQLite's functions: loaded when a database file is
# first opened (POSIX), or linked in with the amalgamation (Windows).
set(COURSE_SELECT_SQLITE_LOADED_SOURCES
  src/store/libsqlite.cpp
)
set(COURSE_SELECT_SQLITE_LINKED_SOURCES
  src/store/libsqlite_linked.cpp
)
set(COURSE_SELECT_NO_SQLITE_SOURCES
  src/store/database_absent.cpp
)
# The --database store on a PostgreSQL server, and what stands in for it
# in the Windows program, which has no libpq.
set(COURSE_SELECT_POSTGRES_SOURCES
  src/store/libpq.cpp
  src/store/pg_handles.cpp
  src/store/server_uri.cpp
  src/store/server_schema.cpp
  src/store/server_database.cpp
  src/store/log_place.cpp
)
set(COURSE_SELECT_NO_POSTGRES_SOURCES
  src/store/server_uri.cpp
  src/store/server_absent.cpp
)
# The command line: its options, texts and answers.
set(COURSE_SELECT_COMMAND_LINE_SOURCES
  src/command_line/options.cpp
  src/command_line/texts.cpp
  src/command_line/answer.cpp
)
set(COURSE_SELECT_POSIX_SOURCES
  src/platform/gbk_edge.cpp
  src/platform/posix_gbk_text.cpp
  src/platform/posix_console.cpp
  src/platform/posix_terminal.cpp
  src/platform/posix_terminal_kind.cpp
  src/platform/posix_start_question.cpp
  src/platform/line_editor.cpp
  src/platform/drawn_line.cpp
  src/platform/screen_record.cpp
  src/platform/screen_rows.cpp
  src/platform/posix_spool.cpp
  src/platform/posix_pager.cpp
  src/platform/posix_file_system.cpp
  src/platform/posix_directory_lock.cpp
  src/platform/posix_plain_text.cpp
  src/platform/posix_arguments.cpp
  src/platform/posix_large_pages.cpp
  src/platform/posix_clock.cpp
)
set(COURSE_SELECT_WINDOWS_SOURCES
  src/platform/windows_console.cpp
  src/platform/windows_start_question.cpp
  src/platform/windows_file_system.cpp
  src/platform/windows_directory_lock.cpp
  src/platform/windows_plain_text.cpp
  src/platform/windows_gbk_text.cpp
  src/platform/windows_arguments.cpp
  src/platform/windows_large_pages.cpp
  src/platform/windows_clock.cpp
)
# The program itself: main, which reads the command line and starts a run.
set(COURSE_SELECT_MAIN src/app/main.cpp)
