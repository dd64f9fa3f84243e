#pragma once
// The desktop's screen-saver service (org.freedesktop.ScreenSaver) on the
// session bus, offered where the session has none (a bare X11 window
// manager), so that video players and presentations can inhibit the
// screen saver there too: Inhibit and UnInhibit with cookies, each held by
// the client that asked for it and released when that client leaves the bus.
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <functional>
#include <memory>

#include "idle/Inhibitors.h"

namespace halvorine {

class ScreenSaverService : public QDBusVirtualObject {
 public:
  // Called with true when the first inhibition is taken, false when the last goes.
  using InhibitedChanged = std::function<void(bool)>;

  // Takes the service's name on `bus`; nothing when another program holds it.
  static std::unique_ptr<ScreenSaverService> Offer(QDBusConnection bus, InhibitedChanged changed);
  ~ScreenSaverService() override;

  bool Inhibited() const { return inhibitors_.Any(); }

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  ScreenSaverService(QDBusConnection bus, InhibitedChanged changed);
  void Changed(bool was_inhibited);

  QDBusConnection bus_;
  InhibitedChanged changed_;
  QDBusServiceWatcher watcher_;
  Inhibitors inhibitors_;
};

}  // namespace halvorine
