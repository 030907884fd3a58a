// SQLite's functions, reached through a table: on POSIX the library is
// loaded when a run first opens a database file rather than linked into
// the program, so that the many runs that never open one do not load it
// and touch its pages. The Windows program compiles SQLite in, and there
// the table points at the linked-in functions. A call goes through the
// table: lite().sqlite3_step(...).
#pragma once

#include <sqlite3.h>

#include <string>

namespace store {

struct Libsqlite {
  decltype(&::sqlite3_bind_blob) sqlite3_bind_blob;
  decltype(&::sqlite3_bind_int64) sqlite3_bind_int64;
  decltype(&::sqlite3_bind_text) sqlite3_bind_text;
  decltype(&::sqlite3_bind_zeroblob) sqlite3_bind_zeroblob;
  decltype(&::sqlite3_busy_handler) sqlite3_busy_handler;
  decltype(&::sqlite3_changes) sqlite3_changes;
  decltype(&::sqlite3_clear_bindings) sqlite3_clear_bindings;
  decltype(&::sqlite3_close_v2) sqlite3_close_v2;
  decltype(&::sqlite3_column_blob) sqlite3_column_blob;
  decltype(&::sqlite3_column_bytes) sqlite3_column_bytes;
  decltype(&::sqlite3_column_int64) sqlite3_column_int64;
  decltype(&::sqlite3_column_type) sqlite3_column_type;
  decltype(&::sqlite3_errcode) sqlite3_errcode;
  decltype(&::sqlite3_errmsg) sqlite3_errmsg;
  decltype(&::sqlite3_errstr) sqlite3_errstr;
  decltype(&::sqlite3_exec) sqlite3_exec;
  decltype(&::sqlite3_extended_errcode) sqlite3_extended_errcode;
  decltype(&::sqlite3_extended_result_codes) sqlite3_extended_result_codes;
  decltype(&::sqlite3_file_control) sqlite3_file_control;
  decltype(&::sqlite3_finalize) sqlite3_finalize;
  decltype(&::sqlite3_last_insert_rowid) sqlite3_last_insert_rowid;
  decltype(&::sqlite3_open_v2) sqlite3_open_v2;
  decltype(&::sqlite3_prepare_v3) sqlite3_prepare_v3;
  decltype(&::sqlite3_reset) sqlite3_reset;
  decltype(&::sqlite3_step) sqlite3_step;
};

// The library's functions, loaded on the first call; nullptr when SQLite
// cannot be loaded, and then the reason in libsqlite_failure().
const Libsqlite* load_libsqlite();
std::string libsqlite_failure();

// The functions, once load_libsqlite() has succeeded.
const Libsqlite& lite();

}  // namespace store
