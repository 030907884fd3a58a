#include "test_tables.h"

#include <cstdio>
#include <cstdlib>

namespace testing_support {

namespace {

records::Tables* current = nullptr;

}  // namespace

records::Tables& tables() {
  if (!current) {
    std::fputs("test support: no tables were handed over\n", stderr);
    std::abort();
  }
  return *current;
}

void use_tables(records::Tables& t) { current = &t; }

void reset_tables(records::Limits limits) {
  tables() = records::Tables{};
  tables().limits = limits;
}

}  // namespace testing_support
