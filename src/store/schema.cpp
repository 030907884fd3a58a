#include "store/schema.h"

namespace store {

namespace {

// A record table: a sequence number that only rises (AUTOINCREMENT never
// gives a number again, so a removal leaves a gap), the key unique, every
// other column a value that may be empty but not missing.
template <class Record>
std::string record_table(std::string_view table, std::span<const records::Column<Record>> columns) {
  std::string out =
      "CREATE TABLE " + std::string(table) + " (\n  seq INTEGER PRIMARY KEY AUTOINCREMENT";
  for (std::size_t k = 0; k < columns.size(); ++k) {
    out += ",\n  " + std::string(columns[k].name) + " BLOB NOT NULL";
    if (k == records::key_column) out += " UNIQUE";
  }
  return out + "\n);\n";
}

// The widths stored for one table's columns, as a new database takes them
// (the run's limits are written over them).
template <class Record>
std::string width_rows(std::string_view table, std::span<const records::Column<Record>> columns) {
  std::string out;
  for (const records::Column<Record>& c : columns)
    out += "INSERT INTO column_width (record, name, width) VALUES ('" + std::string(table) +
        "', '" + std::string(c.name) + "', " + std::to_string(c.default_width) + ");\n";
  return out;
}

}  // namespace

std::string schema_statements() {
  using records::course_columns;
  using records::student_columns;
  const std::string student(records::student_table_name);
  const std::string course(records::course_table_name);
  const std::string selection(records::selection_table_name);
  const std::string& student_key = std::string(student_columns[records::key_column].name);
  const std::string& course_key = std::string(course_columns[records::key_column].name);
  return record_table<records::student_info>(student, student_columns) +
      record_table<records::course_info>(course, course_columns) +
      // A selection names its records by their sequence numbers, so a key
      // edit changes one row; a removal takes its selections with it. The
      // same pair may stand twice.
      "CREATE TABLE " + selection +
      " (\n"
      "  seq INTEGER PRIMARY KEY AUTOINCREMENT,\n"
      "  student INTEGER NOT NULL REFERENCES " +
      student +
      " (seq) ON DELETE CASCADE,\n"
      "  course INTEGER NOT NULL REFERENCES " +
      course +
      " (seq) ON DELETE CASCADE\n"
      ");\n"
      "CREATE INDEX selection_by_student ON " +
      selection +
      " (student);\n"
      "CREATE INDEX selection_by_course ON " +
      selection +
      " (course);\n"
      // The selections by the keys they name, for other tools.
      "CREATE VIEW selection_keys AS SELECT " +
      selection + ".seq AS seq, " + student + "." + student_key + " AS " + student_key + ", " +
      course + "." + course_key + " AS " + course_key + " FROM " + selection + " JOIN " + student +
      " ON " + student + ".seq = " + selection + ".student JOIN " + course + " ON " + course +
      ".seq = " + selection +
      ".course;\n"
      // The limits: one row of capacity, one row per text column.
      "CREATE TABLE capacity (\n"
      "  only INTEGER PRIMARY KEY CHECK (only = 1),\n"
      "  records INTEGER NOT NULL\n"
      ");\n"
      "CREATE TABLE column_width (\n"
      "  record TEXT NOT NULL,\n"
      "  name TEXT NOT NULL,\n"
      "  width INTEGER NOT NULL,\n"
      "  PRIMARY KEY (record, name)\n"
      ") WITHOUT ROWID;\n" +
      "INSERT INTO capacity (only, records) VALUES (1, " +
      std::to_string(records::default_capacity) + ");\n" +
      width_rows<records::student_info>(student, student_columns) +
      width_rows<records::course_info>(course, course_columns) + log_statements();
}

std::string log_statements() {
  // A row per committed change, in the transaction that makes it. Writers
  // take the write lock before their number, so numbers rise in the order
  // changes commit; a rolled-back change gives its number back.
  return "CREATE TABLE change_log (\n"
         "  seq INTEGER PRIMARY KEY AUTOINCREMENT,\n"
         "  run_id TEXT NOT NULL,\n"
         "  change_no INTEGER NOT NULL,\n"
         "  kind TEXT NOT NULL,\n"
         "  record_key BLOB NOT NULL,\n"
         "  course_key BLOB NOT NULL,\n"
         "  fields BLOB NOT NULL,\n"
         "  made_at TEXT NOT NULL,\n"
         "  UNIQUE (run_id, change_no)\n"
         ");\n"
         // How many rows are kept at least, and the newest number pruned:
         // a run that last looked before it reads the tables whole.
         "CREATE TABLE log_kept (\n"
         "  only INTEGER PRIMARY KEY CHECK (only = 1),\n"
         "  keep_rows INTEGER NOT NULL,\n"
         "  pruned_through INTEGER NOT NULL\n"
         ");\n"
         "INSERT INTO log_kept (only, keep_rows, pruned_through) VALUES (1, " +
      std::to_string(log_rows_kept) + ", 0);\n";
}

}  // namespace store
