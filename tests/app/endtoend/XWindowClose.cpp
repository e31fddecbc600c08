#include "tests/app/endtoend/XWindowClose.h"

#include <X11/Xlib.h>

namespace velmora::e2e {

namespace {
// Xlib's own handler ends the process on any error; a window that is gone
// (the program ended) must fail the test with its output instead.
bool gFailed = false;
int NoteError(Display*, XErrorEvent*) {
  gFailed = true;
  return 0;
}
}  // namespace

bool SendDeleteWindow(const std::string& ADisplay, unsigned long AWindow) {
  Display* d = XOpenDisplay(ADisplay.c_str());
  if (!d) return false;
  gFailed = false;
  const auto previous = XSetErrorHandler(NoteError);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = AWindow;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(d, AWindow, False, NoEventMask, &ev) != 0;
  // Waits for the server's answer, so an error is known here.
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return sent && !gFailed;
}

}  // namespace velmora::e2e
