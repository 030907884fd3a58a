// The schema of a PostgreSQL database that keeps the records: one schema of
// its own, course_select, made from the column descriptions of the records
// (records/columns.h), so that the files, the screens and the server name
// the same columns in the same order. Documented in docs/postgresql.md.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "records/columns.h"

namespace store::server {

inline constexpr std::string_view schema = "course_select";
// course_select.meta's one row: the application and the schema's version.
// Version 2 numbers an added record by its change's log number; a schema
// of version 1, whose records took numbers of their own, is brought to 2
// at the start (a program that knows only 1 then refuses it).
inline constexpr std::string_view application = "course-select";
inline constexpr int version = 2;
inline constexpr int upgraded_version = 1;
// The key of the writers' advisory lock: every change holds it shared;
// what must have no change beside it holds it whole. The keys after it
// are the locks of the tables that an entry or a choice adds to.
inline constexpr std::int64_t writers_lock = 0x43534442;
// The channel on which each committed change is announced.
inline constexpr std::string_view channel = "course_select_changes";
// The rows the change log keeps at least.
inline constexpr std::int64_t kept_log_rows = 100000;

// "course_select.student": a table of the schema.
std::string table(std::string_view name);

// Every statement that makes the schema, its tables and their first rows.
std::string schema_statements();

// The column names after the sequence number: "stu_ID, stu_name, ...".
template <class Record>
std::string column_list(std::span<const records::Column<Record>> columns) {
  std::string out;
  for (const records::Column<Record>& c : columns) {
    if (!out.empty()) out += ", ";
    out += c.name;
  }
  return out;
}

// "INSERT INTO course_select.student (seq, stu_ID, ...) SELECT n.seq, $1,
// ... FROM n": the record takes the number of its change in the log, from
// the change's statement's `n` (so that the records of a table stand in
// the order of their changes' numbers, in which every run applies them).
template <class Record>
std::string insert_statement(std::string_view name,
                             std::span<const records::Column<Record>> columns) {
  std::string values;
  for (std::size_t k = 1; k <= columns.size(); ++k) values += ", $" + std::to_string(k);
  return "INSERT INTO " + table(name) + " (seq, " + column_list(columns) + ") SELECT n.seq" +
      values + " FROM n";
}

// "UPDATE course_select.student SET stu_ID = $1, ... WHERE stu_ID = $8".
template <class Record>
std::string update_statement(std::string_view name,
                             std::span<const records::Column<Record>> columns) {
  std::string sets;
  std::size_t k = 1;
  for (const records::Column<Record>& c : columns) {
    if (k > 1) sets += ", ";
    sets += std::string(c.name) + " = $" + std::to_string(k++);
  }
  return "UPDATE " + table(name) + " SET " + sets + " WHERE " +
      std::string(columns[records::key_column].name) + " = $" + std::to_string(k);
}

}  // namespace store::server
