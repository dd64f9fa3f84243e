#include "platform/linux/idle/X11IdleMonitor.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/sync.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace halvorine::platform {
namespace {

XSyncValue ValueOf(std::int64_t milliseconds) {
  XSyncValue value;
  XSyncIntsToValue(&value, static_cast<unsigned int>(milliseconds & 0xFFFFFFFF),
                   static_cast<int>(milliseconds >> 32));
  return value;
}

std::int64_t MillisecondsOf(const XSyncValue& value) {
  return (static_cast<std::int64_t>(XSyncValueHigh32(value)) << 32) | XSyncValueLow32(value);
}

// A window that goes between listing and reading it is no reason to end:
// this connection's errors are ignored (Xlib's default handler would exit).
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// The X server went away: the session is over, and so is the watch.
int EndWithTheSession(Display*) {
  std::fputs("halvorine-idle: the X server went away: the session ended.\n", stderr);
  std::_Exit(0);
}

}  // namespace

struct X11IdleMonitor::State {
  Display* display = nullptr;
  int sync_event_base = 0;
  XSyncCounter idle_counter = None;
  XSyncAlarm idle_alarm = None;
  XSyncAlarm active_alarm = None;
  std::int64_t limit_ms = 0;

  ~State() {
    if (!display) return;
    if (idle_alarm != None) XSyncDestroyAlarm(display, idle_alarm);
    if (active_alarm != None) XSyncDestroyAlarm(display, active_alarm);
    XCloseDisplay(display);
  }

  // An alarm on the idle counter crossing `value_ms`, upwards or downwards.
  XSyncAlarm MakeAlarm(std::int64_t value_ms, XSyncTestType test) {
    XSyncAlarmAttributes attributes{};
    attributes.trigger.counter = idle_counter;
    attributes.trigger.value_type = XSyncAbsolute;
    attributes.trigger.wait_value = ValueOf(value_ms);
    attributes.trigger.test_type = test;
    attributes.delta = ValueOf(0);  // a transition alarm with no step stays armed
    attributes.events = True;
    unsigned long mask = XSyncCACounter | XSyncCAValueType | XSyncCAValue | XSyncCATestType | XSyncCADelta | XSyncCAEvents;
    return XSyncCreateAlarm(display, mask, &attributes);
  }
};

std::unique_ptr<X11IdleMonitor> X11IdleMonitor::Open(std::chrono::milliseconds limit, std::string* error) {
  auto state = std::make_unique<State>();
  XSetErrorHandler(IgnoreError);
  XSetIOErrorHandler(EndWithTheSession);
  state->display = XOpenDisplay(nullptr);
  if (!state->display) {
    if (error) *error = "cannot open the X display";
    return nullptr;
  }
  int sync_error_base = 0, major = 0, minor = 0;
  if (!XSyncQueryExtension(state->display, &state->sync_event_base, &sync_error_base) ||
      !XSyncInitialize(state->display, &major, &minor)) {
    if (error) *error = "the X server has no SYNC extension";
    return nullptr;
  }
  int count = 0;
  XSyncSystemCounter* counters = XSyncListSystemCounters(state->display, &count);
  for (int i = 0; i < count; ++i)
    if (std::strcmp(counters[i].name, "IDLETIME") == 0) state->idle_counter = counters[i].counter;
  if (counters) XSyncFreeSystemCounterList(counters);
  if (state->idle_counter == None) {
    if (error) *error = "the X server has no IDLETIME counter";
    return nullptr;
  }
  // At least a second: below that, the two alarms' values would meet.
  state->limit_ms = std::max<std::int64_t>(limit.count(), 1000);
  state->idle_alarm = state->MakeAlarm(state->limit_ms, XSyncPositiveTransition);
  state->active_alarm = state->MakeAlarm(state->limit_ms - 1, XSyncNegativeTransition);
  XSync(state->display, False);
  return std::unique_ptr<X11IdleMonitor>(new X11IdleMonitor(std::move(state)));
}

X11IdleMonitor::X11IdleMonitor(std::unique_ptr<State> state) : state_(std::move(state)) {}
X11IdleMonitor::~X11IdleMonitor() = default;

int X11IdleMonitor::ConnectionFd() const { return ConnectionNumber(state_->display); }

// Xlib ends the process when the server goes (the session ended); it
// does so after IgnoreConnectionLoss has said so.
bool X11IdleMonitor::Connected() const { return true; }

std::vector<X11IdleMonitor::Event> X11IdleMonitor::TakeEvents() {
  std::vector<Event> events;
  while (XPending(state_->display) > 0) {
    XEvent event;
    XNextEvent(state_->display, &event);
    if (event.type != state_->sync_event_base + XSyncAlarmNotify) continue;
    auto* alarm = reinterpret_cast<XSyncAlarmNotifyEvent*>(&event);
    if (alarm->alarm == state_->idle_alarm) events.push_back(Event::kIdle);
    if (alarm->alarm == state_->active_alarm) events.push_back(Event::kActive);
  }
  return events;
}

bool X11IdleMonitor::IdleNow() {
  XSyncValue value;
  if (!XSyncQueryCounter(state_->display, state_->idle_counter, &value)) return false;
  return MillisecondsOf(value) >= state_->limit_ms;
}

bool X11IdleMonitor::XScreenSaverRuns() {
  Display* display = state_->display;
  Atom version = XInternAtom(display, "_SCREENSAVER_VERSION", True);
  if (version == None) return false;
  Window root = DefaultRootWindow(display), parent = None, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return false;
  bool found = false;
  for (unsigned int i = 0; i < count && !found; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], version, 0, 0, False, XA_STRING, &type, &format, &items,
                           &remaining, &data) == Success && type == XA_STRING)
      found = true;
    if (data) XFree(data);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace halvorine::platform
