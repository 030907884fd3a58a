// The student screens and the rewrite of student.txt.
#pragma once

#include "console/flow.h"
#include "record_screens/kind.h"
#include "records/tables.h"
#include "screens/screen.h"
#include "store/store.h"
#include "store/text_store.h"

namespace students {

screens::Screen input_stu(records::Tables& t, store::Store& records_store);
screens::Screen search_stu();
screens::Screen search_stu_id(const records::Tables& t);
screens::Screen search_stu_name(const records::Tables& t);
screens::Screen show_stu(const records::Tables& t);
screens::Screen edit_stu(records::Tables& t, store::Store& records_store);
screens::Screen delete_stu(records::Tables& t, store::Store& records_store);

// Rewrites student.txt from the whole table as the text store saves it; a
// failure is shown with a pause.
[[nodiscard]] console::Flow renew_stu(store::TextStore& files);

// The student table as the shared record screens see it.
const record_screens::Kind& kind();

}  // namespace students
