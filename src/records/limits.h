// How much the tables of a run may hold: the records of each table, and
// the bytes of each text field, as the command line sets them.
#pragma once

#include <optional>

namespace records {

inline constexpr int default_capacity = 10;

// What the command line takes.
inline constexpr int least_capacity = 1;
inline constexpr int most_capacity = 1000000;
inline constexpr int least_width = 8;
inline constexpr int most_width = 255;

struct Limits {
  int capacity = default_capacity;  // the most records of each of the three tables
  std::optional<int> width;         // every text field's bytes; nullopt: each column's own
};

}  // namespace records
