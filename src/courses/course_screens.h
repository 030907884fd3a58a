// The course screens and the rewrite of course.txt.
#pragma once

#include "menus/screen.h"
#include "record_screens/kind.h"

namespace courses {

menus::Screen input_cou();
menus::Screen search_cou();
menus::Screen search_cou_id();
menus::Screen search_cou_name();
menus::Screen show_cou();
menus::Screen edit_cou();
menus::Screen delete_cou();

// Rewrites course.txt from the whole table; a failure is shown with a pause.
// False when input ended during that pause.
[[nodiscard]] bool renew_cou();

// The course table as the shared record screens see it.
const record_screens::Kind& kind();

}  // namespace courses
