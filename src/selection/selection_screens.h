// Choosing a course for a student, and the statistics over all selections.
#pragma once

#include "menus/screen.h"

namespace selection {

menus::Screen choose();
menus::Screen statistic();

}  // namespace selection
