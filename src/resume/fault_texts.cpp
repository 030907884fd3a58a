#include "resume/fault_texts.h"

#include "records/gbk_word.h"
#include "records/limits.h"

namespace resume::faults {

namespace {

std::string with(std::string_view title, std::string_view fault) {
  return std::string(title) + std::string(fault);
}

}  // namespace

std::string not_regular_file() { return "不是普通文件"; }
std::string cannot_read() { return "无法读取"; }
// The caller decides whether larger limits exist; the hint goes inside the brackets, before the
// closing one.
std::string too_large(std::size_t max_bytes, bool larger_limits_exist) {
  return "文件过大（最多" + std::to_string(max_bytes) + "字节" +
      (larger_limits_exist ? "；可用 --capacity 或 --width 放宽" : "") + "）";
}

std::string lone_cr() { return "行中有单独的回车符"; }
std::string empty_line() { return "空行"; }
std::string wrong_header() { return "表头不对（文件须为GBK或UTF-8编码）"; }
// At most_capacity the hint is left out, since the command line takes no larger value.
std::string too_many_records(int capacity) {
  return "记录超过" + std::to_string(capacity) + "条" +
      (capacity < records::most_capacity ? "（可用 --capacity 放宽）" : "");
}
std::string cell_count(std::size_t expected, std::size_t found) {
  return "应有" + std::to_string(expected) + "栏，实有" + std::to_string(found) + "栏";
}

std::string empty_cell(std::string_view title) { return with(title, "为空"); }
std::string too_long(std::string_view title, std::size_t max_bytes) {
  return with(title, "过长（最多" + std::to_string(max_bytes) + "字节）");
}
std::string too_long_to_load(std::string_view title, std::size_t max_bytes, std::size_t bytes) {
  return with(
      title,
      "过长（最多" + std::to_string(max_bytes) + "字节" +
          (bytes <= static_cast<std::size_t>(records::most_width) ? "；可用 --width 放宽" : "") +
          "）");
}
std::string control_byte(std::string_view title) { return with(title, "含控制字符"); }
std::string space(std::string_view title) { return with(title, "含空格"); }
std::string not_gbk(std::string_view title) { return with(title, "不是有效的GBK文字"); }
std::optional<std::string> word_fault(std::string_view title, std::string_view bytes) {
  using records::GbkWord;
  switch (records::check_gbk_word(bytes)) {
    case GbkWord::word: break;
    case GbkWord::control_byte: return control_byte(title);
    case GbkWord::space: return space(title);
    case GbkWord::not_gbk: return not_gbk(title);
  }
  return std::nullopt;
}
std::string not_in_gbk(std::string_view title) {
  return with(title, "含GBK无法表示的字符（文件按UTF-8读取）");
}
std::string duplicate_key(std::string_view title) { return with(title, "重复"); }
std::string cell_not_empty(std::size_t column) {
  return "第" + std::to_string(column) + "栏应为空";
}
std::string bad_count(std::string_view title) { return with(title, "应为不带前导零的非负整数"); }
std::string count_too_large(std::string_view title, long long max) {
  return with(title, "过大（最大" + std::to_string(max) + "）");
}

std::string unknown_student(std::string_view title, std::string_view key) {
  // with() puts 为 after the title, so the key must follow directly.
  return "没有" + with(title, "为") + std::string(key) + "的学生";
}
std::string unknown_course(std::string_view title, std::string_view key) {
  return "没有" + with(title, "为") + std::string(key) + "的课程";
}

}  // namespace resume::faults
