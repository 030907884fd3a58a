// The start of a resumed run: the tables loaded from the files the last
// run left, before any screen.
#pragma once

#include <string>

#include "records/limits.h"

namespace app {

struct ResumedStart {
  enum class Status {
    loaded,   // the tables hold the files' records; select.txt is kept from now on
    refused,  // a file is not sound: it was named on standard error, nothing changed
  };
  Status status;
  std::string opening;  // with loaded: the line that says what was loaded, GBK
};

// Loads the files under the limits of the command line.
ResumedStart start_resumed_run(const records::Limits& limits);

}  // namespace app
