// What kind of output the program writes to, as far as escape sequences
// go: a terminal that moves its cursor takes clears and colours; a dumb
// one (TERM "dumb" or unset) shows them as garbage, so it gets none; a
// pipe or a file gets every byte it always got.
#pragma once

namespace console {

// TERM names a terminal that can move its cursor: set, not empty, and not
// the dumb terminal of an editor's shell window.
bool term_moves_cursor();

enum class Output {
  file_or_pipe,   // not a terminal: the bytes as always, colours and clears included
  terminal,       // a terminal that takes escape sequences
  dumb_terminal,  // a terminal that takes none: no colour, a clear is a line break
};

// The kind of output of descriptor fd.
Output output_kind(int fd);

}  // namespace console
