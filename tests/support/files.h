// Whole files as bytes, for tests that compare export files exactly.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// The bytes of the file, or "" when it is missing.
std::string read_bytes(const std::string& path);

// Creates or replaces the file with exactly these bytes.
void write_bytes(const std::string& path, std::string_view bytes);

}  // namespace testing_support
