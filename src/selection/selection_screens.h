// Choosing a course for a student, and the statistics over all selections.
#pragma once

#include "screens/screen.h"
#include "store/store.h"

namespace selection {

screens::Screen choose(store::Store& records_store);
screens::Screen statistic();

}  // namespace selection
