#include "platform/linux/desktop/X11Embedding.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace halvorine::platform {
namespace {

xcb_connection_t* Connection() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

class DestroyFilter final : public QAbstractNativeEventFilter {
 public:
  DestroyFilter(std::uint32_t id, std::function<void()> callback)
      : id_(id), callback_(std::move(callback)) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || !callback_) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY &&
        reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == id_) {
      auto callback = std::move(callback_);
      callback_ = nullptr;
      callback();
    }
    return false;
  }

 private:
  std::uint32_t id_;
  std::function<void()> callback_;
};

}  // namespace

std::optional<QSize> X11WindowSize(std::uint32_t window_id) {
  xcb_connection_t* connection = Connection();
  if (!connection || window_id == 0) return std::nullopt;
  xcb_generic_error_t* error = nullptr;
  // Only a window: the geometry request answers for a pixmap too.
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window_id), &error);
  std::free(error);
  error = nullptr;
  if (!attributes) return std::nullopt;
  std::free(attributes);
  xcb_get_geometry_reply_t* reply =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window_id), &error);
  std::free(error);
  if (!reply) return std::nullopt;
  QSize size(reply->width, reply->height);
  std::free(reply);
  return size;
}

QSize EmbedWindow(QWindow* window, std::uint32_t host, QSize size) {
  // fromWinId reports 0 x 0 for a foreign window: the size comes from the caller.
  window->setParent(QWindow::fromWinId(host));
  // With Qt's scaling on, its pixels are larger than the display's: round up
  // so that the whole host is covered.
  const qreal ratio = window->screen() ? window->screen()->devicePixelRatio() : 1.0;
  QSize scaled(static_cast<int>(std::ceil(size.width() / ratio)), static_cast<int>(std::ceil(size.height() / ratio)));
  window->setGeometry(0, 0, scaled.width(), scaled.height());
  return scaled;
}

void WatchForDestruction(QWindow* window, std::function<void()> on_destroyed) {
  static std::vector<std::unique_ptr<DestroyFilter>> filters;
  filters.push_back(std::make_unique<DestroyFilter>(static_cast<std::uint32_t>(window->winId()),
                                                    std::move(on_destroyed)));
  QCoreApplication::instance()->installNativeEventFilter(filters.back().get());
}

}  // namespace halvorine::platform
