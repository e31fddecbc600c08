// The program's run, from its first unit to its last: the units started in
// their fixed order, the application with the main window until the window
// closes, then everything taken down in reverse.
#pragma once

#include <functional>

namespace velmora {

// Runs the program; returns its exit code. ABeforeLoop, when given, runs
// once the application is up and the main window registered, just before
// the event loop starts (the window is created as the loop starts).
int RunVelmora(const std::function<void()>& ABeforeLoop = {});

}  // namespace velmora
