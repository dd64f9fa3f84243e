#include "platform/linux/desktop/XScreenSaverTimer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

namespace halvorine::platform {
namespace {

// The timeout the server had before our run, in seconds.
const char kKeptTimeoutProperty[] = "_HALVORINE_SCREEN_SAVER_TIMEOUT";

std::optional<long> KeptTimeout(Display* display, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  std::optional<long> timeout;
  if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &remaining, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 1 && data) {
    timeout = *reinterpret_cast<long*>(data);  // 32-bit items arrive as longs
  }
  if (data) XFree(data);
  return timeout;
}

}  // namespace

void TurnOffXScreenSaverTimer(void* xlib_display) {
  auto* display = static_cast<Display*>(xlib_display);
  if (!display) return;
  int timeout = 0, interval = 0, prefer_blanking = 0, allow_exposures = 0;
  XGetScreenSaver(display, &timeout, &interval, &prefer_blanking, &allow_exposures);
  Atom property = XInternAtom(display, kKeptTimeoutProperty, False);
  // A kept timeout with the timer at zero: an earlier run ended without
  // giving it back, and that is the timeout to keep.
  std::optional<long> kept = KeptTimeout(display, property);
  if (timeout != 0 || !kept) {
    long value = timeout;
    XChangeProperty(display, DefaultRootWindow(display), property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
  }
  XSetScreenSaver(display, 0, interval, prefer_blanking, allow_exposures);
  XFlush(display);
}

void RestoreXScreenSaverTimer(void* xlib_display) {
  auto* display = static_cast<Display*>(xlib_display);
  if (!display) return;
  Atom property = XInternAtom(display, kKeptTimeoutProperty, True);
  if (property == None) return;
  std::optional<long> kept = KeptTimeout(display, property);
  int timeout = 0, interval = 0, prefer_blanking = 0, allow_exposures = 0;
  XGetScreenSaver(display, &timeout, &interval, &prefer_blanking, &allow_exposures);
  if (kept && timeout == 0 && *kept > 0 && *kept <= 32767)
    XSetScreenSaver(display, static_cast<int>(*kept), interval, prefer_blanking, allow_exposures);
  XDeleteProperty(display, DefaultRootWindow(display), property);
  XFlush(display);
}

}  // namespace halvorine::platform
