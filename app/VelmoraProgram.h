// The program's run, from its first unit to its last: the units started in
// their fixed order, the application with the main window until the window
// closes, then everything taken down in reverse.
#pragma once

#include <chrono>
#include <functional>

namespace velmora {

// Runs ATakeDown, the program's last steps. Should they not be done within
// ALimit, the process ends at once, with exit code 1 and a line on standard
// error, instead of hanging: an audio device or sound server that stops
// answering must not keep a closed program alive.
void TakeDownWithin(std::chrono::milliseconds ALimit, const std::function<void()>& ATakeDown);

// Runs the program; returns its exit code. ABeforeLoop, when given, runs
// once the application is up and the main window registered, just before
// the event loop starts (the window is created as the loop starts).
int RunVelmora(const std::function<void()>& ABeforeLoop = {});

}  // namespace velmora
