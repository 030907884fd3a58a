// The output queue that every console shares.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "script_console.h"

namespace {

// A menu without choices prints an empty view that points nowhere; the
// queue must take it as nothing and never hand its null pointer to memcpy
// (which the sanitizer build reports as undefined behaviour).
TEST(ConsoleQueue, AnEmptyViewThatPointsNowhereIsWrittenAsNothing) {
  console::ScriptConsole console("");
  console.write(std::string_view{});
  console.write("ab");
  console.write(std::string_view{});
  console.write("c");
  EXPECT_EQ(console.output(), "abc");
}

}  // namespace
