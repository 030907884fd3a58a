// Whether this run keeps select.txt: only a resumed run reads it at the
// start and rewrites it after every change to the selections or to a key
// that they name. Any other run never touches it.
#pragma once

namespace resume {

// Called once, at the start of a resumed run.
void keep_selections();

bool selections_kept();

}  // namespace resume
