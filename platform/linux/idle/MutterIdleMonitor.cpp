#include "platform/linux/idle/MutterIdleMonitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QObject>
#include <algorithm>
#include <optional>
#include <vector>

namespace halvorine::platform {
namespace {

const char kService[] = "org.gnome.Mutter.IdleMonitor";
const char kPath[] = "/org/gnome/Mutter/IdleMonitor/Core";
const char kInterface[] = "org.gnome.Mutter.IdleMonitor";

}  // namespace

class MutterIdleMonitor::Watches : public QObject {
  Q_OBJECT

 public:
  Watches(QDBusConnection bus, std::uint64_t limit_ms) : bus_(bus), limit_ms_(limit_ms) {}
  ~Watches() override {
    for (int fd : pipe_)
      if (fd >= 0) ::close(fd);
  }

  bool Start(std::string* error) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
      *error = "no pipe for the idle monitor's signals";
      return false;
    }
    bus_.connect(kService, kPath, kInterface, "WatchFired", this, SLOT(WatchFired(uint)));
    watcher_ = new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
      connected_ = false;
      Wake();
    });
    QDBusReply<uint> idle = Call("AddIdleWatch", {QVariant::fromValue(static_cast<qulonglong>(limit_ms_))});
    if (!idle.isValid()) {
      *error = "Mutter's idle monitor does not answer: " + idle.error().message().toStdString();
      return false;
    }
    idle_watch_ = idle.value();
    return true;
  }

  std::optional<std::uint64_t> IdleTime() {
    QDBusReply<qulonglong> idle = Call("GetIdletime", {});
    if (!idle.isValid()) return std::nullopt;
    return idle.value();
  }

  // After idle: a one-shot watch for the next input.
  void WatchForActivity() {
    QDBusReply<uint> active = Call("AddUserActiveWatch", {});
    if (active.isValid()) active_watch_ = active.value();
  }

  std::vector<Event> Take() {
    char drained[64];
    while (::read(pipe_[0], drained, sizeof drained) > 0) {
    }
    std::vector<Event> events;
    events.swap(events_);
    return events;
  }

  int Fd() const { return pipe_[0]; }
  std::uint64_t limit() const { return limit_ms_; }
  bool connected() const { return connected_; }

 public slots:
  void WatchFired(uint id) {
    if (id == idle_watch_) {
      events_.push_back(Event::kIdle);
      WatchForActivity();
    } else if (id == active_watch_ && active_watch_ != 0) {
      active_watch_ = 0;  // one-shot: Mutter has removed it
      events_.push_back(Event::kActive);
    } else {
      return;
    }
    Wake();
  }

 private:
  QDBusMessage Call(const char* method, const QList<QVariant>& args) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(args);
    return bus_.call(call, QDBus::Block, 5000);
  }
  void Wake() {
    char one = 1;
    [[maybe_unused]] ssize_t written = ::write(pipe_[1], &one, 1);
  }

  QDBusConnection bus_;
  std::uint64_t limit_ms_;
  int pipe_[2] = {-1, -1};
  uint idle_watch_ = 0;
  uint active_watch_ = 0;
  bool connected_ = true;
  std::vector<Event> events_;
  QDBusServiceWatcher* watcher_ = nullptr;
};

std::unique_ptr<MutterIdleMonitor> MutterIdleMonitor::Open(std::chrono::milliseconds limit, std::string* error) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService)) {
    if (error) *error = "no Mutter idle monitor on the session bus";
    return nullptr;
  }
  auto watches = std::make_unique<Watches>(bus, static_cast<std::uint64_t>(std::max<std::int64_t>(limit.count(), 1000)));
  std::string why;
  if (!watches->Start(&why)) {
    if (error) *error = why;
    return nullptr;
  }
  return std::unique_ptr<MutterIdleMonitor>(new MutterIdleMonitor(std::move(watches)));
}

MutterIdleMonitor::MutterIdleMonitor(std::unique_ptr<Watches> watches) : watches_(std::move(watches)) {}
MutterIdleMonitor::~MutterIdleMonitor() = default;

int MutterIdleMonitor::ConnectionFd() const { return watches_->Fd(); }
std::vector<IdleMonitor::Event> MutterIdleMonitor::TakeEvents() { return watches_->Take(); }
bool MutterIdleMonitor::Connected() const { return watches_->connected(); }

bool MutterIdleMonitor::IdleNow() {
  std::optional<std::uint64_t> idle = watches_->IdleTime();
  if (!idle || *idle < watches_->limit()) return false;
  // Idle already: the next input is what to watch for.
  watches_->WatchForActivity();
  return true;
}

}  // namespace halvorine::platform

#include "MutterIdleMonitor.moc"
