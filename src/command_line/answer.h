// Answers a command line that asks for something other than a session:
// prints the help, the version or the complaint, and gives the status to
// exit with. No terminal mode is changed and no colour is sent.
#pragma once

#include "command_line/options.h"

namespace command_line {

enum class ExitStatus {
  success = 0,
  output_failed = 1,  // standard output would not take the text
  usage_error = 2,    // an argument was not understood
  refused_file = 2,   // --resume found a saved file that is not sound
  refused_start = 2,  // another run holds the directory, or --resume could not keep its files safe
};

// For every verdict but run_session.
ExitStatus answer(const Parsed& parsed);

}  // namespace command_line
