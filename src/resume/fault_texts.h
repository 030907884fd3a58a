// What the loader tells the user when a saved file is not one the program
// could have written: short GBK texts, each naming one fault. The caller
// puts the file's name and the line's number in front (see refusal_text).
// A resumed run tells a typed value's fault with the same texts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace resume::faults {

// --- The file as a whole ---
std::string not_regular_file();
std::string cannot_read();
// Names --capacity and --width when larger ones than those in force exist.
std::string too_large(std::size_t max_bytes, bool larger_limits_exist);

// --- A line as a line ---
std::string lone_cr();
std::string empty_line();
// The first line is the header neither in GBK nor in UTF-8.
std::string wrong_header();
// Names --capacity while a larger one would take more records.
std::string too_many_records(int capacity);
std::string cell_count(std::size_t expected, std::size_t found);

// --- One cell, named by its column's title ---
std::string empty_cell(std::string_view title);
std::string too_long(std::string_view title, std::size_t max_bytes);
// The same for a value of a file, naming --width when a value of that many
// bytes fits the widest field.
std::string too_long_to_load(std::string_view title, std::size_t max_bytes, std::size_t bytes);
std::string control_byte(std::string_view title);
std::string space(std::string_view title);
std::string not_gbk(std::string_view title);
// What keeps the bytes from being one word of GBK (check_gbk_word), or
// nothing when they are one.
std::optional<std::string> word_fault(std::string_view title, std::string_view bytes);
// A cell of a file read as UTF-8 that is no UTF-8 or that GBK cannot hold.
std::string not_in_gbk(std::string_view title);
std::string duplicate_key(std::string_view title);
// The course line's cell between its semester and its count, by number.
std::string cell_not_empty(std::size_t column);
std::string bad_count(std::string_view title);
std::string count_too_large(std::string_view title, long long max);

// --- A selection naming a record that is not there ---
std::string unknown_student(std::string_view title, std::string_view key);
std::string unknown_course(std::string_view title, std::string_view key);

}  // namespace resume::faults
