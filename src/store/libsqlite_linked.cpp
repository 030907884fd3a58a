// The table of a program that compiles SQLite in (the Windows one): its
// functions are there from the start, so nothing is loaded and nothing
// can fail.
#include "store/libsqlite.h"

namespace store {

namespace {

constexpr Libsqlite linked{
    .sqlite3_bind_blob = ::sqlite3_bind_blob,
    .sqlite3_bind_int64 = ::sqlite3_bind_int64,
    .sqlite3_bind_text = ::sqlite3_bind_text,
    .sqlite3_bind_zeroblob = ::sqlite3_bind_zeroblob,
    .sqlite3_busy_handler = ::sqlite3_busy_handler,
    .sqlite3_changes = ::sqlite3_changes,
    .sqlite3_clear_bindings = ::sqlite3_clear_bindings,
    .sqlite3_close_v2 = ::sqlite3_close_v2,
    .sqlite3_column_blob = ::sqlite3_column_blob,
    .sqlite3_column_bytes = ::sqlite3_column_bytes,
    .sqlite3_column_int64 = ::sqlite3_column_int64,
    .sqlite3_column_type = ::sqlite3_column_type,
    .sqlite3_errcode = ::sqlite3_errcode,
    .sqlite3_errmsg = ::sqlite3_errmsg,
    .sqlite3_errstr = ::sqlite3_errstr,
    .sqlite3_exec = ::sqlite3_exec,
    .sqlite3_extended_errcode = ::sqlite3_extended_errcode,
    .sqlite3_extended_result_codes = ::sqlite3_extended_result_codes,
    .sqlite3_file_control = ::sqlite3_file_control,
    .sqlite3_finalize = ::sqlite3_finalize,
    .sqlite3_last_insert_rowid = ::sqlite3_last_insert_rowid,
    .sqlite3_open_v2 = ::sqlite3_open_v2,
    .sqlite3_prepare_v3 = ::sqlite3_prepare_v3,
    .sqlite3_reset = ::sqlite3_reset,
    .sqlite3_step = ::sqlite3_step,
};

}  // namespace

const Libsqlite* load_libsqlite() { return &linked; }

std::string libsqlite_failure() { return {}; }

const Libsqlite& lite() { return linked; }

}  // namespace store
