#include "platform/linux/idle/DesktopInhibitions.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QObject>

namespace halvorine::platform {
namespace {

// Where each desktop keeps its inhibitions, and how its own locker asks.
struct InhibitionService {
  const char* name;
  const char* service;
  const char* path;
  const char* interface;
  const char* ask;                  // a method of one flags argument, answering a boolean
  unsigned flags;
  const char* changed_signals[2];  // after which to ask again (the second may be none)
};
constexpr InhibitionService kServices[] = {
    {"the GNOME session's idle inhibitors", "org.gnome.SessionManager", "/org/gnome/SessionManager",
     "org.gnome.SessionManager", "IsInhibited", 8, {"InhibitorAdded", "InhibitorRemoved"}},
    {"Plasma's power-management inhibitions", "org.kde.Solid.PowerManagement.PolicyAgent",
     "/org/kde/Solid/PowerManagement/PolicyAgent", "org.kde.Solid.PowerManagement.PolicyAgent", "HasInhibition", 5,
     {"InhibitionsChanged", nullptr}},
};

}  // namespace

class DesktopInhibitions::Receiver : public QObject {
  Q_OBJECT

 public:
  Receiver(QDBusConnection bus, const InhibitionService& service, Changed changed)
      : bus_(bus), service_(service), changed_(std::move(changed)) {
    // The slot takes none of the signals' arguments: the answer is asked afresh.
    for (const char* signal : service_.changed_signals)
      if (signal) bus_.connect(service_.service, service_.path, service_.interface, signal, this, SLOT(Changed()));
    inhibited_ = Ask();
  }
  bool Ask() {
    QDBusMessage call = QDBusMessage::createMethodCall(service_.service, service_.path, service_.interface, service_.ask);
    call.setArguments({service_.flags});
    QDBusReply<bool> reply = bus_.call(call, QDBus::Block, 5000);
    return reply.isValid() && reply.value();
  }
  bool inhibited() const { return inhibited_; }
  const InhibitionService& service() const { return service_; }

 public slots:
  void Changed() {
    bool now = Ask();
    if (now == inhibited_) return;
    inhibited_ = now;
    if (changed_) changed_(now);
  }

 private:
  QDBusConnection bus_;
  const InhibitionService& service_;
  DesktopInhibitions::Changed changed_;
  bool inhibited_ = false;
};

std::unique_ptr<DesktopInhibitions> DesktopInhibitions::Watch(Changed changed) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return nullptr;
  for (const InhibitionService& service : kServices)
    if (bus.interface()->isServiceRegistered(service.service))
      return std::unique_ptr<DesktopInhibitions>(
          new DesktopInhibitions(std::make_unique<Receiver>(bus, service, std::move(changed))));
  return nullptr;
}

DesktopInhibitions::DesktopInhibitions(std::unique_ptr<Receiver> receiver) : receiver_(std::move(receiver)) {}
DesktopInhibitions::~DesktopInhibitions() = default;
bool DesktopInhibitions::Inhibited() { return receiver_->inhibited(); }
std::string DesktopInhibitions::Name() const { return receiver_->service().name; }

}  // namespace halvorine::platform

#include "DesktopInhibitions.moc"
