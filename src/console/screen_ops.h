// The console operations that every screen shares: the banner, clearing,
// the pause and the console colours.
//
// Escape sequences written here (a terminal that keeps the shell's screen
// clears its own way, and NO_COLOR leaves out the colours):
//   ESC[36;107m           text aqua on bright white, for the whole run
//   ESC[0m                the terminal's own colours again, at the end
//   ESC[H ESC[2J ESC[3J   cursor home, erase the window, erase scrollback
#pragma once

#include <string_view>

#include "console/flow.h"

namespace console {

inline constexpr std::string_view banner =
    "\n-------------------------欢迎进入Veltharnovia学生选课系统！----------------------";

inline constexpr std::string_view start_colours = "\x1b[36;107m";
inline constexpr std::string_view reset_colours = "\x1b[0m";
inline constexpr std::string_view clear_sequence = "\x1b[H\x1b[2J\x1b[3J";
inline constexpr std::string_view pause_prompt = "请按任意键继续. . .";

void print_banner();

// The window is empty and the next text starts at its top left corner.
// Always written, terminal or not, so that a transcript shows every clear.
void clear_screen();

// Prints the run's goodbye, which a terminal that keeps the shell's screen
// says there once more after the run.
void print_farewell(std::string_view text);

// Asks for a key and waits for one press; input_ended when input ended
// instead.
[[nodiscard]] Flow pause_screen();

void set_start_colours();
void restore_colours();

}  // namespace console
