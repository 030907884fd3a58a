// Choosing a course for a student, and the statistics over all selections.
#pragma once

#include "screens/screen.h"

namespace selection {

screens::Screen choose();
screens::Screen statistic();

}  // namespace selection
