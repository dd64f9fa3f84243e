#pragma once
// Placing one of our windows inside a window of another program (the
// screen-saver host's preview pane or full-screen window).
#include <QSize>
#include <cstdint>
#include <functional>
#include <optional>

class QWindow;

namespace halvorine::platform {

// The size of the X window with this id, or nothing when the id names no
// window (nothing at all, or a pixmap or another drawable).
std::optional<QSize> X11WindowSize(std::uint32_t window_id);

// Makes `window` a child of the X window `host`, at 0,0 and covering `size`
// (the host's size in the display's pixels). Gives back that size in Qt's
// scaled pixels, which the window now has.
QSize EmbedWindow(QWindow* window, std::uint32_t host, QSize size);

// Calls `on_destroyed` once the X server has destroyed `window` (its host went away).
void WatchForDestruction(QWindow* window, std::function<void()> on_destroyed);

}  // namespace halvorine::platform
