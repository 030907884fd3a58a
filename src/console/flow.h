// What a step that waits for the user comes to, for every screen helper:
// the screen goes on, or input has ended (or the run was told to stop) and
// the screen must hand over to the end of the run.
#pragma once

namespace console {

enum class Flow {
  go_on,
  input_ended,
};

}  // namespace console
