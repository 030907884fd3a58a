// The start of a resumed run: the tables loaded from the files the last
// run left, before any screen.
#pragma once

#include <string>

#include "records/limits.h"
#include "records/tables.h"
#include "resume/load.h"

namespace app {

struct ResumedStart {
  enum class Status {
    loaded,   // the tables hold the files' records
    refused,  // a file is not sound: it was named on standard error, nothing changed
  };
  Status status;
  std::string opening;      // with loaded: the line that says what was loaded, GBK
  resume::FileForms forms;  // with loaded: how each file stood, for the store of the files
};

// Loads the files under the limits of the command line into `tables`,
// which stay as they are when a file is refused.
ResumedStart start_resumed_run(const records::Limits& limits, records::Tables& tables);

}  // namespace app
