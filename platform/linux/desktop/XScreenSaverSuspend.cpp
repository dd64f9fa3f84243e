#include "platform/linux/desktop/XScreenSaverSuspend.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace halvorine::platform {

void SuspendXScreenSaver(void* xlib_display, bool suspend) {
  auto* display = static_cast<Display*>(xlib_display);
  if (!display) return;
  int event_base = 0, error_base = 0;
  if (!XScreenSaverQueryExtension(display, &event_base, &error_base)) return;
  XScreenSaverSuspend(display, suspend ? True : False);
  XFlush(display);
}

}  // namespace halvorine::platform
