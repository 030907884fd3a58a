// The screen runner: starts each screen that the last one named, until one
// names the end of the run.
#pragma once

#include <string_view>

#include "record_screens/text_store.h"
#include "screens/screen.h"
#include "store/store.h"

namespace app {

// Called after each screen with the screen it named; for test builds that
// check the tables between screens.
using AfterScreen = void (*)(screens::Screen next);

// The store of the text files (plain, or kept by a resumed run).
record_screens::TextStore text_store();

// Runs screens from `first` until one names the end of the run, each that
// changes records telling `records_store`. A test build may pass
// after_each: it is called after every screen with the screen that one
// named (end_of_run after the last), before that starts.
void run_screens(screens::Screen first, store::Store& records_store,
                 AfterScreen after_each = nullptr);
// The same with a text store made for the call.
void run_screens(screens::Screen first, AfterScreen after_each = nullptr);

// Runs the one screen s and gives the screen it named.
screens::Screen run_one_screen(screens::Screen s, store::Store& records_store);
screens::Screen run_one_screen(screens::Screen s);

// A whole run on the installed console: start colours, the opening line if
// there is one (followed by a line break), the screens from the main menu,
// the terminal's colours back. Returns the exit status.
int run_session(store::Store& records_store, std::string_view opening = {});

}  // namespace app
