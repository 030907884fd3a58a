#include "store/libpq.h"

#include <dlfcn.h>

namespace store {

namespace {

std::string failure;

const Libpq* load() {
  void* lib = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    failure = why ? why : "libpq.so.5";
    return nullptr;
  }
  static Libpq table;
  bool whole = true;
  auto find = [&](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(lib, name));
    whole = whole && slot != nullptr;
  };
  find(table.PQbackendPID, "PQbackendPID");
  find(table.PQsocket, "PQsocket");
  find(table.PQclear, "PQclear");
  find(table.PQcmdStatus, "PQcmdStatus");
  find(table.PQconnectdbParams, "PQconnectdbParams");
  find(table.PQconninfoFree, "PQconninfoFree");
  find(table.PQconninfoParse, "PQconninfoParse");
  find(table.PQconsumeInput, "PQconsumeInput");
  find(table.PQenterPipelineMode, "PQenterPipelineMode");
  find(table.PQerrorMessage, "PQerrorMessage");
  find(table.PQexec, "PQexec");
  find(table.PQexecParams, "PQexecParams");
  find(table.PQexecPrepared, "PQexecPrepared");
  find(table.PQexitPipelineMode, "PQexitPipelineMode");
  find(table.PQfinish, "PQfinish");
  find(table.PQfreemem, "PQfreemem");
  find(table.PQgetResult, "PQgetResult");
  find(table.PQgetisnull, "PQgetisnull");
  find(table.PQgetlength, "PQgetlength");
  find(table.PQgetvalue, "PQgetvalue");
  find(table.PQhost, "PQhost");
  find(table.PQnotifies, "PQnotifies");
  find(table.PQntuples, "PQntuples");
  find(table.PQpipelineSync, "PQpipelineSync");
  find(table.PQport, "PQport");
  find(table.PQputCopyData, "PQputCopyData");
  find(table.PQputCopyEnd, "PQputCopyEnd");
  find(table.PQresultErrorField, "PQresultErrorField");
  find(table.PQresultStatus, "PQresultStatus");
  find(table.PQprepare, "PQprepare");
  find(table.PQsendQueryParams, "PQsendQueryParams");
  find(table.PQsendQueryPrepared, "PQsendQueryPrepared");
  find(table.PQsetNoticeProcessor, "PQsetNoticeProcessor");
  find(table.PQstatus, "PQstatus");
  find(table.PQtransactionStatus, "PQtransactionStatus");
  if (!whole) {
    failure = "libpq.so.5 lacks a function this program calls";
    return nullptr;
  }
  return &table;
}

}  // namespace

const Libpq* load_libpq() {
  static const Libpq* loaded = load();
  return loaded;
}

std::string libpq_failure() { return failure; }

const Libpq& pq() { return *load_libpq(); }

}  // namespace store
