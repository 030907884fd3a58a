// The screens that students and courses share, each driven by the Kind of
// its table; students/ and courses/ give them their users' names
// (input_stu, search_cou, ...).
#pragma once

#include "record_screens/kind.h"
#include "screens/screen.h"

namespace record_screens {

// Each is handed the run's tables, and those that change records the
// store that keeps them.
screens::Screen entry(const Kind& k, records::Tables& t, store::Store& records_store);
screens::Screen search_mode(const Kind& k);
screens::Screen lookup_by_key(const Kind& k, const records::Tables& t);
screens::Screen lookup_by_name(const Kind& k, const records::Tables& t);
screens::Screen show_list(const Kind& k, const records::Tables& t);
screens::Screen edit_record(const Kind& k, records::Tables& t, store::Store& records_store);
screens::Screen remove_record(const Kind& k, records::Tables& t, store::Store& records_store);

}  // namespace record_screens
