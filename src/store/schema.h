// The database's schema, made from the column descriptions of the records
// (records/columns.h), so that the files, the screens and the database
// name the same columns in the same order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "records/columns.h"

namespace store {

// Every statement that makes the schema of a new database.
std::string schema_statements();

// The rows the change log keeps at least; older ones are pruned.
inline constexpr std::int64_t log_rows_kept = 100000;

// The statements that make the change log and its bookkeeping, part of
// the schema; also run on a database made before the log was kept.
std::string log_statements();

// The column names of a record table after its sequence number:
// "stu_ID, stu_name, ...".
template <class Record>
std::string column_list(std::span<const records::Column<Record>> columns) {
  std::string out;
  for (const records::Column<Record>& c : columns) {
    if (!out.empty()) out += ", ";
    out += c.name;
  }
  return out;
}

// Whether an insert also gives the sequence number.
enum class With { fields, seq };

// "INSERT INTO student (stu_ID, ...) VALUES (?1, ...)": the record's fields
// bound from 1 in column order; with seq, the sequence number first.
template <class Record>
std::string insert_statement(std::string_view table,
                             std::span<const records::Column<Record>> columns,
                             With with = With::fields) {
  std::size_t n = columns.size() + (with == With::seq ? 1 : 0);
  std::string values;
  for (std::size_t k = 1; k <= n; ++k) values += (k > 1 ? ", ?" : "?") + std::to_string(k);
  return "INSERT INTO " + std::string(table) + " (" + (with == With::seq ? "seq, " : "") +
      column_list(columns) + ") VALUES (" + values + ")";
}

// "UPDATE student SET stu_ID = ?1, ... WHERE stu_ID = ?8": the record's
// fields from 1, then the old key.
template <class Record>
std::string update_statement(std::string_view table,
                             std::span<const records::Column<Record>> columns) {
  std::string sets;
  std::size_t k = 1;
  for (const records::Column<Record>& c : columns) {
    if (k > 1) sets += ", ";
    sets += std::string(c.name) + " = ?" + std::to_string(k++);
  }
  return "UPDATE " + std::string(table) + " SET " + sets + " WHERE " +
      std::string(columns[records::key_column].name) + " = ?" + std::to_string(k);
}

}  // namespace store
