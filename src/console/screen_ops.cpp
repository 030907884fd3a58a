/*
 * Builds the shared screen steps from writes to the installed console; colours are sent only when
 * that console shows them.
 */
#include "console/screen_ops.h"

#include "console/installed.h"
#include "console/output.h"

namespace console {

void print_banner() { print(banner); }

void clear_screen() { current().clear(clear_sequence); }

void print_farewell(std::string_view text) {
  print(text);
  current().bid_farewell(text);
}

Flow pause_screen() {
  print(pause_prompt);
  if (!current().wait_key()) return Flow::input_ended;
  // At end of input the prompt is left without this line break.
  print("\n");
  return Flow::go_on;
}

void set_start_colours() {
  if (!current().shows_colours()) return;
  print(start_colours);
  current().keep_colours(start_colours, reset_colours);
}

void restore_colours() {
  if (current().shows_colours()) {
    print(reset_colours);
    current().keep_colours({}, {});
  }
  // Done with or without colours, so queued output goes out here too.
  current().flush();
}

}  // namespace console
