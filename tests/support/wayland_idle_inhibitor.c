// A Wayland client that keeps the seat from going idle, as a video player
// does: a small window with an idle inhibitor (zwp_idle_inhibitor_v1) on its
// surface. Compositors honour an inhibitor only while its surface is
// visible, so the window is mapped with a buffer first.
// Prints "inhibiting" once the compositor has the inhibitor; a line
// "release" on standard input destroys it ("released"); the end of standard
// input ends the client.
#define _GNU_SOURCE
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "idle-inhibit-client-protocol.h"
#include "xdg-shell-client-protocol.h"

enum { kSize = 64 };

static struct wl_compositor* compositor;
static struct wl_shm* shm;
static struct xdg_wm_base* wm_base;
static struct zwp_idle_inhibit_manager_v1* inhibit_manager;
static int configured;

static void Global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  (void)data, (void)version;
  if (strcmp(interface, wl_compositor_interface.name) == 0)
    compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 1);
  else if (strcmp(interface, wl_shm_interface.name) == 0)
    shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
  else if (strcmp(interface, xdg_wm_base_interface.name) == 0)
    wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
  else if (strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0)
    inhibit_manager = wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1);
}
static void GlobalRemoved(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data, (void)registry, (void)name;
}
static const struct wl_registry_listener kRegistryListener = {Global, GlobalRemoved};

static void Ping(void* data, struct xdg_wm_base* base, uint32_t serial) {
  (void)data;
  xdg_wm_base_pong(base, serial);
}
static const struct xdg_wm_base_listener kWmBaseListener = {Ping};

static void Configure(void* data, struct xdg_surface* surface, uint32_t serial) {
  (void)data;
  xdg_surface_ack_configure(surface, serial);
  configured = 1;
}
static const struct xdg_surface_listener kSurfaceListener = {Configure};

// A grey square in shared memory.
static struct wl_buffer* GreyBuffer(void) {
  const int stride = kSize * 4, bytes = stride * kSize;
  int fd = memfd_create("idle-inhibitor", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, bytes) != 0) return NULL;
  void* pixels = mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) return NULL;
  memset(pixels, 0x80, bytes);
  munmap(pixels, bytes);
  struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, bytes);
  struct wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, kSize, kSize, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

int main(void) {
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "no Wayland display\n");
    return 2;
  }
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistryListener, NULL);
  wl_display_roundtrip(display);
  if (!compositor || !shm || !wm_base || !inhibit_manager) {
    fprintf(stderr, "the compositor lacks %s\n", !inhibit_manager ? "zwp_idle_inhibit_manager_v1" : "a window protocol");
    return 2;
  }
  xdg_wm_base_add_listener(wm_base, &kWmBaseListener, NULL);
  struct wl_surface* surface = wl_compositor_create_surface(compositor);
  struct xdg_surface* xdg = xdg_wm_base_get_xdg_surface(wm_base, surface);
  xdg_surface_add_listener(xdg, &kSurfaceListener, NULL);
  struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg);
  xdg_toplevel_set_title(toplevel, "idle inhibitor");
  wl_surface_commit(surface);
  while (!configured && wl_display_dispatch(display) != -1) {
  }
  struct wl_buffer* buffer = GreyBuffer();
  if (!buffer) {
    perror("shared memory");
    return 2;
  }
  wl_surface_attach(surface, buffer, 0, 0);
  wl_surface_damage(surface, 0, 0, kSize, kSize);
  wl_surface_commit(surface);
  struct zwp_idle_inhibitor_v1* inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(inhibit_manager, surface);
  wl_display_roundtrip(display);
  printf("inhibiting\n");
  fflush(stdout);

  // Serve the compositor (pings, configures) until standard input ends.
  char line[64];
  for (;;) {
    wl_display_flush(display);
    struct pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) break;
    if (fds[0].revents & POLLIN && wl_display_dispatch(display) == -1) break;
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      if (!fgets(line, sizeof line, stdin)) break;
      if (strncmp(line, "release", 7) == 0 && inhibitor) {
        zwp_idle_inhibitor_v1_destroy(inhibitor);
        inhibitor = NULL;
        wl_display_roundtrip(display);
        printf("released\n");
        fflush(stdout);
      }
    }
  }
  wl_display_disconnect(display);
  return 0;
}
