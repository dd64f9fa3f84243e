#include "platform/linux/idle/WaylandIdleMonitor.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"

namespace halvorine::platform {

struct WaylandIdleMonitor::State {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  ext_idle_notifier_v1* notifier = nullptr;
  ext_idle_notification_v1* notification = nullptr;
  org_kde_kwin_idle* kde_idle = nullptr;
  org_kde_kwin_idle_timeout* kde_timeout = nullptr;
  std::vector<Event> events;
  bool connected = true;

  ~State() {
    if (notification) ext_idle_notification_v1_destroy(notification);
    if (notifier) ext_idle_notifier_v1_destroy(notifier);
    if (kde_timeout) org_kde_kwin_idle_timeout_release(kde_timeout);
    if (kde_idle) org_kde_kwin_idle_destroy(kde_idle);
    if (seat) wl_seat_destroy(seat);
    if (registry) wl_registry_destroy(registry);
    if (display) wl_display_disconnect(display);
  }
};

namespace {

using State = WaylandIdleMonitor::State;
using Event = IdleMonitor::Event;

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* state = static_cast<State*>(data);
  // The first seat: the user's keyboard and pointer.
  if (!state->seat && std::strcmp(interface, wl_seat_interface.name) == 0)
    state->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  else if (!state->notifier && std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0)
    state->notifier =
        static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
  else if (!state->kde_idle && std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0)
    state->kde_idle = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

void Idled(void* data, ext_idle_notification_v1*) { static_cast<State*>(data)->events.push_back(Event::kIdle); }
void Resumed(void* data, ext_idle_notification_v1*) { static_cast<State*>(data)->events.push_back(Event::kActive); }
const ext_idle_notification_v1_listener kNotificationListener{Idled, Resumed};

void KdeIdle(void* data, org_kde_kwin_idle_timeout*) { static_cast<State*>(data)->events.push_back(Event::kIdle); }
void KdeResumed(void* data, org_kde_kwin_idle_timeout*) {
  static_cast<State*>(data)->events.push_back(Event::kActive);
}
const org_kde_kwin_idle_timeout_listener kTimeoutListener{KdeIdle, KdeResumed};

}  // namespace

std::unique_ptr<WaylandIdleMonitor> WaylandIdleMonitor::Open(std::chrono::milliseconds limit, std::string* error) {
  auto state = std::make_unique<State>();
  state->display = wl_display_connect(nullptr);
  if (!state->display) {
    if (error) *error = "cannot connect to the Wayland compositor";
    return nullptr;
  }
  state->registry = wl_display_get_registry(state->display);
  wl_registry_add_listener(state->registry, &kRegistryListener, state.get());
  if (wl_display_roundtrip(state->display) < 0 || !state->seat) {
    if (error) *error = "the Wayland compositor offers no seat";
    return nullptr;
  }
  // The protocols count in 32-bit milliseconds.
  auto timeout = static_cast<std::uint32_t>(std::clamp<std::int64_t>(limit.count(), 1000, 0x7FFFFFFF));
  if (state->notifier) {
    state->notification = ext_idle_notifier_v1_get_idle_notification(state->notifier, timeout, state->seat);
    ext_idle_notification_v1_add_listener(state->notification, &kNotificationListener, state.get());
  } else if (state->kde_idle) {
    state->kde_timeout = org_kde_kwin_idle_get_idle_timeout(state->kde_idle, state->seat, timeout);
    org_kde_kwin_idle_timeout_add_listener(state->kde_timeout, &kTimeoutListener, state.get());
  } else {
    if (error) *error = "the Wayland compositor offers no idle protocol (neither ext-idle-notify-v1 nor org_kde_kwin_idle)";
    return nullptr;
  }
  if (wl_display_roundtrip(state->display) < 0) {
    if (error) *error = "the Wayland compositor went away";
    return nullptr;
  }
  return std::unique_ptr<WaylandIdleMonitor>(new WaylandIdleMonitor(std::move(state)));
}

WaylandIdleMonitor::WaylandIdleMonitor(std::unique_ptr<State> state) : state_(std::move(state)) {}
WaylandIdleMonitor::~WaylandIdleMonitor() = default;

int WaylandIdleMonitor::ConnectionFd() const { return wl_display_get_fd(state_->display); }
bool WaylandIdleMonitor::Connected() const { return state_->connected; }

std::string WaylandIdleMonitor::Source() const {
  return state_->notification ? "the compositor's idle notifications (ext-idle-notify-v1)"
                              : "the compositor's idle timeouts (org_kde_kwin_idle)";
}

std::vector<IdleMonitor::Event> WaylandIdleMonitor::TakeEvents() {
  // Called when the connection is readable: reads and dispatches what came.
  if (state_->connected && (wl_display_dispatch(state_->display) < 0 || wl_display_flush(state_->display) < 0))
    state_->connected = false;
  std::vector<Event> events;
  events.swap(state_->events);
  return events;
}

}  // namespace halvorine::platform
