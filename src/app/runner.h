// The screen runner: starts each screen that the last one named, until one
// names the end of the run. The run's tables and the store that keeps
// them are made once at the start and handed to every screen that reads
// or changes records.
#pragma once

#include <string_view>

#include "records/tables.h"
#include "screens/screen.h"
#include "store/store.h"

namespace app {

// Called after each screen with the screen it named; for test builds that
// check the tables between screens.
using AfterScreen = void (*)(screens::Screen next);

// Runs screens from `first` until one names the end of the run, each that
// reads records reading `tables` and each that changes them telling
// `records_store`. A test build may pass after_each: it is called after
// every screen with the screen that one named (end_of_run after the last),
// before that starts.
void run_screens(screens::Screen first, records::Tables& tables, store::Store& records_store,
                 AfterScreen after_each = nullptr);

// Runs the one screen s and gives the screen it named.
screens::Screen run_one_screen(screens::Screen s, records::Tables& tables,
                               store::Store& records_store);

// A whole run on the installed console: start colours, the opening line if
// there is one (followed by a line break), the screens from the main menu,
// the terminal's colours back. Returns the exit status.
int run_session(records::Tables& tables, store::Store& records_store,
                std::string_view opening = {});

}  // namespace app
