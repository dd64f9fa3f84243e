#include "platform/linux/idle/GnomeSessionInhibitions.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QObject>

namespace halvorine::platform {
namespace {

const char kService[] = "org.gnome.SessionManager";
const char kPath[] = "/org/gnome/SessionManager";
const char kInterface[] = "org.gnome.SessionManager";
constexpr uint kInhibitIdle = 8;

}  // namespace

class GnomeSessionInhibitions::Receiver : public QObject {
  Q_OBJECT

 public:
  Receiver(QDBusConnection bus, Changed changed) : bus_(bus), changed_(std::move(changed)) {
    // The slot takes none of the signals' arguments (the inhibitor's path):
    // the answer is asked afresh.
    bus_.connect(kService, kPath, kInterface, "InhibitorAdded", this, SLOT(InhibitorsChanged()));
    bus_.connect(kService, kPath, kInterface, "InhibitorRemoved", this, SLOT(InhibitorsChanged()));
    inhibited_ = Ask();
  }
  bool Ask() {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "IsInhibited");
    call.setArguments({kInhibitIdle});
    QDBusReply<bool> reply = bus_.call(call, QDBus::Block, 5000);
    return reply.isValid() && reply.value();
  }
  bool inhibited() const { return inhibited_; }

 public slots:
  void InhibitorsChanged() {
    bool now = Ask();
    if (now == inhibited_) return;
    inhibited_ = now;
    if (changed_) changed_(now);
  }

 private:
  QDBusConnection bus_;
  Changed changed_;
  bool inhibited_ = false;
};

std::unique_ptr<GnomeSessionInhibitions> GnomeSessionInhibitions::Watch(Changed changed) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService)) return nullptr;
  return std::unique_ptr<GnomeSessionInhibitions>(
      new GnomeSessionInhibitions(std::make_unique<Receiver>(bus, std::move(changed))));
}

GnomeSessionInhibitions::GnomeSessionInhibitions(std::unique_ptr<Receiver> receiver) : receiver_(std::move(receiver)) {}
GnomeSessionInhibitions::~GnomeSessionInhibitions() = default;
bool GnomeSessionInhibitions::Inhibited() { return receiver_->inhibited(); }

}  // namespace halvorine::platform

#include "GnomeSessionInhibitions.moc"
