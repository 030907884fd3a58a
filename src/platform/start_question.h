// One question asked on the shell's own screen before a run starts, and
// the one key that answers it: used where a run would overwrite files that
// hold records. Nothing here takes the alternate screen or sends an escape
// sequence, so a dumb terminal shows the text as it is.
#pragma once

#include <string_view>

namespace console {

// Whether a person sits at the run: standard input and output are both a
// terminal (whatever TERM says), or on Windows both a console window.
bool person_at_the_run();

struct KeyAnswer {
  enum class Kind {
    key,          // `key` is the first byte of the key pressed
    interrupted,  // Ctrl-C
    ended,        // the input ended, or a signal asked the run to end
  };
  Kind kind = Kind::ended;
  char key = 0;
  int signal = 0;  // with ended: the signal that asked it, or 0
};

// Shows the GBK question, then waits for one key press, taken without
// Enter and without echo. Ctrl-Z and fg on the way stop and continue as
// at any read.
KeyAnswer ask_for_key(std::string_view gbk_question);

}  // namespace console
