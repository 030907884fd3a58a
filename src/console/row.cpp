#include "console/row.h"

#include <charconv>
#include <cstring>

#include "console/output.h"

namespace console {

Row& Row::add_in_parts(std::string_view gbk) {
  // What the buffer holds goes out first, then the text, so the order
  // stays.
  print();
  if (gbk.size() > capacity) {
    console::print(gbk);
    return *this;
  }
  return add(gbk);
}

Row& Row::add_number(std::int64_t n) {
  if (capacity - size_ < 24) print();
  size_ =
      static_cast<std::size_t>(std::to_chars(bytes_ + size_, bytes_ + capacity, n).ptr - bytes_);
  return *this;
}

void Row::print() {
  console::print({bytes_, size_});
  size_ = 0;
}

}  // namespace console
