// The course screens and the rewrite of course.txt.
#pragma once

#include "console/flow.h"
#include "record_screens/kind.h"
#include "records/tables.h"
#include "screens/screen.h"
#include "store/store.h"
#include "store/text_store.h"

namespace courses {

screens::Screen input_cou(records::Tables& t, store::Store& records_store);
screens::Screen search_cou();
screens::Screen search_cou_id(const records::Tables& t);
screens::Screen search_cou_name(const records::Tables& t);
screens::Screen show_cou(const records::Tables& t);
screens::Screen edit_cou(records::Tables& t, store::Store& records_store);
screens::Screen delete_cou(records::Tables& t, store::Store& records_store);

// Rewrites course.txt from the whole table as the text store saves it; a
// failure is shown with a pause.
[[nodiscard]] console::Flow renew_cou(store::TextStore& files);

// The course table as the shared record screens see it.
const record_screens::Kind& kind();

}  // namespace courses
