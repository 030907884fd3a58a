#include "console/screen_ops.h"

#include "console/installed.h"
#include "console/output.h"

namespace console {

void print_banner() { print(banner); }

void clear_screen() { print(clear_sequence); }

Flow pause_screen() {
  print(pause_prompt);
  if (!current().wait_key()) return Flow::input_ended;
  print("\n");
  return Flow::go_on;
}

void set_start_colours() {
  print(start_colours);
  current().keep_colours(start_colours, reset_colours);
}

void restore_colours() {
  print(reset_colours);
  current().keep_colours({}, {});
  current().flush();
}

}  // namespace console
