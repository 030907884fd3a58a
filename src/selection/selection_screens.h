// Choosing a course for a student, and the statistics over all selections.
#pragma once

#include "records/tables.h"
#include "screens/screen.h"
#include "store/store.h"

namespace selection {

screens::Screen choose(records::Tables& t, store::Store& records_store);
screens::Screen statistic(const records::Tables& t);

}  // namespace selection
