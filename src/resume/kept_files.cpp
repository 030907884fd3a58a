#include "resume/kept_files.h"

namespace resume {

namespace {
bool kept = false;  // set once at the start of a resumed run
}  // namespace

void keep_selections() { kept = true; }

bool selections_kept() { return kept; }

}  // namespace resume
