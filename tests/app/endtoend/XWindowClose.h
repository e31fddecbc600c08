// Closing a window the way a window manager's close button does, apart
// from the tests so that X11's macros stay out of them.
#pragma once

#include <string>

namespace velmora::e2e {

// Sends WM_DELETE_WINDOW to AWindow on ADisplay; false when the display
// cannot be opened, the window is gone or the message not sent.
bool SendDeleteWindow(const std::string& ADisplay, unsigned long AWindow);

}  // namespace velmora::e2e
