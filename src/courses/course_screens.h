// The course screens and the rewrite of course.txt.
#pragma once

#include "console/flow.h"
#include "record_screens/kind.h"
#include "screens/screen.h"
#include "store/store.h"

namespace courses {

screens::Screen input_cou(store::Store& records_store);
screens::Screen search_cou();
screens::Screen search_cou_id();
screens::Screen search_cou_name();
screens::Screen show_cou();
screens::Screen edit_cou(store::Store& records_store);
screens::Screen delete_cou(store::Store& records_store);

// Rewrites course.txt from the whole table; a failure is shown with a pause.
[[nodiscard]] console::Flow renew_cou();

// The course table as the shared record screens see it.
const record_screens::Kind& kind();

}  // namespace courses
