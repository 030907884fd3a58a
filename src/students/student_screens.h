// The student screens and the rewrite of student.txt.
#pragma once

#include "console/flow.h"
#include "record_screens/kind.h"
#include "screens/screen.h"
#include "store/store.h"

namespace students {

screens::Screen input_stu(store::Store& records_store);
screens::Screen search_stu();
screens::Screen search_stu_id();
screens::Screen search_stu_name();
screens::Screen show_stu();
screens::Screen edit_stu(store::Store& records_store);
screens::Screen delete_stu(store::Store& records_store);

// Rewrites student.txt from the whole table; a failure is shown with a pause.
[[nodiscard]] console::Flow renew_stu();

// The student table as the shared record screens see it.
const record_screens::Kind& kind();

}  // namespace students
