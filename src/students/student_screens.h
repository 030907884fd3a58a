// The student screens and the rewrite of student.txt.
#pragma once

#include "menus/screen.h"
#include "record_screens/kind.h"

namespace students {

menus::Screen input_stu();
menus::Screen search_stu();
menus::Screen search_stu_id();
menus::Screen search_stu_name();
menus::Screen show_stu();
menus::Screen edit_stu();
menus::Screen delete_stu();

// Rewrites student.txt from the whole table; a failure is shown with a pause.
// False when input ended during that pause.
[[nodiscard]] bool renew_stu();

// The student table as the shared record screens see it.
const record_screens::Kind& kind();

}  // namespace students
