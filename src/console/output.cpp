#include "console/output.h"

#include "console/console.h"

namespace console {

void print(std::string_view gbk) { current().write(gbk); }

void print_line(std::string_view gbk) {
  current().write(gbk);
  current().write("\n");
}

}  // namespace console
