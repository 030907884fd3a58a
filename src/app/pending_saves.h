// The saves at the edges of a run: what a killed run left is settled
// before anything reads or writes the files, and a resumed run that ends
// with changes its files do not hold says so.
#pragma once

#include "store/kept_files_store.h"

namespace app {

enum class Settling {
  settled,  // nothing was pending, or it is carried out or cleared
  refused,  // a pending commit could not be carried out: told on standard error
};

// Settles a commit a killed run left: a whole one is completed, the pieces
// of an unfinished one are removed. For every run, plain or resumed.
Settling settle_left_saves();

// The exit status of a resumed run that ended with `status`: when its
// files are behind its tables it tells so in one line on standard error
// for each, and an exit that would have been 0 is 1.
int status_after_saves(const store::KeptFilesStore& files, int status);

}  // namespace app
