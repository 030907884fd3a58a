#include "store/libsqlite.h"

#include <dlfcn.h>

#include <type_traits>

namespace store {

namespace {

// The name Debian's package gives the library's current ABI.
constexpr const char* library = "libsqlite3.so.0";

std::string failure;

const Libsqlite* load() {
  void* lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    failure = why ? why : library;
    return nullptr;
  }
  static Libsqlite table;
  bool whole = true;
  auto find = [&](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(lib, name));
    whole = whole && slot != nullptr;
  };
  find(table.sqlite3_bind_blob, "sqlite3_bind_blob");
  find(table.sqlite3_bind_int64, "sqlite3_bind_int64");
  find(table.sqlite3_bind_text, "sqlite3_bind_text");
  find(table.sqlite3_bind_zeroblob, "sqlite3_bind_zeroblob");
  find(table.sqlite3_busy_handler, "sqlite3_busy_handler");
  find(table.sqlite3_changes, "sqlite3_changes");
  find(table.sqlite3_clear_bindings, "sqlite3_clear_bindings");
  find(table.sqlite3_close_v2, "sqlite3_close_v2");
  find(table.sqlite3_column_blob, "sqlite3_column_blob");
  find(table.sqlite3_column_bytes, "sqlite3_column_bytes");
  find(table.sqlite3_column_int64, "sqlite3_column_int64");
  find(table.sqlite3_column_type, "sqlite3_column_type");
  find(table.sqlite3_errcode, "sqlite3_errcode");
  find(table.sqlite3_errmsg, "sqlite3_errmsg");
  find(table.sqlite3_errstr, "sqlite3_errstr");
  find(table.sqlite3_exec, "sqlite3_exec");
  find(table.sqlite3_extended_errcode, "sqlite3_extended_errcode");
  find(table.sqlite3_extended_result_codes, "sqlite3_extended_result_codes");
  find(table.sqlite3_file_control, "sqlite3_file_control");
  find(table.sqlite3_finalize, "sqlite3_finalize");
  find(table.sqlite3_last_insert_rowid, "sqlite3_last_insert_rowid");
  find(table.sqlite3_open_v2, "sqlite3_open_v2");
  find(table.sqlite3_prepare_v3, "sqlite3_prepare_v3");
  find(table.sqlite3_reset, "sqlite3_reset");
  find(table.sqlite3_step, "sqlite3_step");
  if (!whole) {
    failure = std::string(library) + " lacks a function this program calls";
    return nullptr;
  }
  return &table;
}

}  // namespace

const Libsqlite* load_libsqlite() {
  static const Libsqlite* loaded = load();
  return loaded;
}

std::string libsqlite_failure() { return failure; }

const Libsqlite& lite() { return *load_libsqlite(); }

}  // namespace store
