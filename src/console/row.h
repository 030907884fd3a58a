// A piece of a screen that is printed many times (a row of a list),
// put together in a buffer of its own and printed with one write, so that
// a list of ten rows costs ten writes to the queue and not a hundred.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace console {

class Row {
 public:
  Row() = default;
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;

  Row& add(std::string_view gbk) {
    if (gbk.empty()) return *this;  // an empty view may have no bytes at all to copy from
    if (gbk.size() > capacity - size_) return add_in_parts(gbk);
    std::memcpy(bytes_ + size_, gbk.data(), gbk.size());
    size_ += gbk.size();
    return *this;
  }

  Row& add_number(std::int64_t n);

  // Prints what was put together, and starts afresh.
  void print();

 private:
  Row& add_in_parts(std::string_view gbk);  // more than the buffer has room for

  static constexpr std::size_t capacity = 1024;
  char bytes_[capacity];  // the row so far
  std::size_t size_ = 0;  // bytes of it in use
};

}  // namespace console
