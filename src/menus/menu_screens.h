// The three menus: the main menu and the student and course menus.
#pragma once

#include "screens/screen.h"

namespace menus {

screens::Screen home();
screens::Screen stu_operate();
screens::Screen cou_operate();

}  // namespace menus
