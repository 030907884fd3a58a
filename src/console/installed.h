// The console that the screens use. main installs the terminal's; tests
// install a scripted one. Installing a console also forgets any line that
// was being read from the previous one.
#pragma once

#include "platform/console.h"

namespace console {

void use(Console& c);

inline Console* installed = nullptr;  // set by use() only
inline Console& current() { return *installed; }

}  // namespace console
