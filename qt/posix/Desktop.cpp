// The desktop over D-Bus: logind's inhibitor lock on the system bus, else the ScreenSaver's
// inhibition on the session bus; the launcher entry's progress and the notice on the session
// bus.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QFileInfo>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include "platform/posix/FileDescriptor.h"
#include "qt/Desktop.h"
#include "qt/Text.h"

namespace marlovent::qt {
namespace {

using TClock = std::chrono::steady_clock;

// The task bar hears of the progress at most this often.
constexpr std::chrono::milliseconds ProgressInterval{250};

// A value in a D-Bus address: bytes outside the few that may stand as they are go as %XX.
QString AddressValue(const QString& Value) {
  QString Escaped;
  for (const char Byte : Value.toUtf8()) {
    const auto Code = static_cast<unsigned char>(Byte);
    const bool Plain = (Code >= '0' && Code <= '9') || (Code >= 'a' && Code <= 'z') ||
                       (Code >= 'A' && Code <= 'Z') ||
                       std::string_view("-_/.\\*").find(Byte) != std::string_view::npos;
    Escaped += Plain ? QString(QChar(Code)) : QStringLiteral("%%1").arg(Code, 2, 16, QChar('0'));
  }
  return Escaped;
}

// The session bus: the one the environment names; else the user's bus in the runtime folder,
// where systemd and dbus-user-session put it. None when neither is there: a bus is never
// started for the program (no autolaunch).
QString SessionBusAddress() {
  if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
    return qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  const QString Runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QString Socket = Runtime + QStringLiteral("/bus");
  if (Runtime.isEmpty() || !QFileInfo::exists(Socket)) return {};
  return QStringLiteral("unix:path=") + AddressValue(Socket);
}

// The system bus: the one the environment names, else its well-known socket.
QString SystemBusAddress() {
  if (qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"))
    return qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
  return QStringLiteral("unix:path=/var/run/dbus/system_bus_socket");
}

// A local socket that a D-Bus address names ("unix:path=..." or "unix:abstract=...").
struct TLocalSocket {
  sockaddr_un Address{};
  socklen_t Length = 0;
};

std::optional<TLocalSocket> LocalSocketOf(const QString& Entry) {
  if (!Entry.startsWith(QLatin1String("unix:"))) return std::nullopt;
  for (const QString& Pair : Entry.mid(5).split(QLatin1Char(','))) {
    const QString Key = Pair.section(QLatin1Char('='), 0, 0);
    if (Key != QLatin1String("path") && Key != QLatin1String("abstract")) continue;
    const QByteArray Value =
        QByteArray::fromPercentEncoding(Pair.section(QLatin1Char('='), 1).toUtf8());
    // An abstract name starts with a zero byte and has no end mark.
    const std::size_t Start = Key == QLatin1String("abstract") ? 1 : 0;
    TLocalSocket Socket;
    if (Start + static_cast<std::size_t>(Value.size()) >= sizeof Socket.Address.sun_path)
      return std::nullopt;
    Socket.Address.sun_family = AF_UNIX;
    std::memcpy(Socket.Address.sun_path + Start, Value.constData(),
                static_cast<std::size_t>(Value.size()));
    Socket.Length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + Start +
                               static_cast<std::size_t>(Value.size()) + (Start == 0 ? 1 : 0));
    return Socket;
  }
  return std::nullopt;
}

// Whether a bus at a local socket answers within BusTimeOut: it answers a bare "AUTH" with the
// ways it offers.
bool SocketAnswers(const TLocalSocket& Socket) {
  const platform::UniqueFd Connection(
      ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!Connection.Valid() ||
      ::connect(Connection.Get(), reinterpret_cast<const sockaddr*>(&Socket.Address),
                Socket.Length) != 0)
    return false;  // nobody listens, or the queue is full
  static constexpr char Greeting[] = "\0AUTH\r\n";
  constexpr auto Size = static_cast<ssize_t>(sizeof Greeting - 1);
  if (::send(Connection.Get(), Greeting, Size, MSG_NOSIGNAL) != Size) return false;
  const auto Deadline = TClock::now() + TDesktop::BusTimeOut;
  pollfd Reply{Connection.Get(), POLLIN, 0};
  while (true) {
    const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - TClock::now());
    if (Left.count() <= 0) return false;
    const int Ready = ::poll(&Reply, 1, static_cast<int>(Left.count()));
    if (Ready > 0) break;
    if (Ready < 0 && errno != EINTR) return false;
  }
  char Byte = 0;
  return ::recv(Connection.Get(), &Byte, 1, 0) == 1;
}

// Whether the bus at Address answers. Qt's connection waits for a bus's first answer as long
// as D-Bus's own time-out (25 s): a bus that has hung is found out here, within BusTimeOut.
// The first local socket of the address list that answers counts; an address of another kind
// is left to Qt.
bool Answers(const QString& Address) {
  for (const QString& Entry : Address.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const std::optional<TLocalSocket> Socket = LocalSocketOf(Entry);
    if (!Socket || SocketAnswers(*Socket)) return true;
  }
  return false;
}

QDBusMessage Call(const char* Service, const char* Path, const char* Interface,
                  const char* Method) {
  return QDBusMessage::createMethodCall(QLatin1String(Service), QLatin1String(Path),
                                        QLatin1String(Interface), QLatin1String(Method));
}

// A connection of the desktop's own to one bus. It is made when a batch or a notice needs it,
// again after it was lost, and read from the environment each time, so a bus that was missing
// or has restarted is found at the next batch. Closing it ends whatever the desktop's services
// keep for it (an inhibition they tie to the connection).
class TBus {
 public:
  TBus(QString (*Address)(), const char* Kind) : FAddress(Address) {
    static int Made = 0;
    FName = QStringLiteral("marlovent-desktop-%1-%2").arg(QLatin1String(Kind)).arg(++Made);
  }
  ~TBus() { Close(); }
  TBus(const TBus&) = delete;
  TBus& operator=(const TBus&) = delete;

  // The connection, made now when there is none; null when the bus cannot be reached.
  QDBusConnection* Connect() {
    if (Current()) return &*FConnection;
    Close();
    const QString Address = FAddress();
    if (Address.isEmpty() || !Answers(Address)) return nullptr;
    FConnection = QDBusConnection::connectToBus(Address, FName);
    if (FConnection->isConnected()) return &*FConnection;
    Close();
    return nullptr;
  }
  // The connection as it is, without making one; null when there is none.
  QDBusConnection* Current() {
    return FConnection && FConnection->isConnected() ? &*FConnection : nullptr;
  }
  // Sends a signal or a call whose answer nobody needs.
  void Send(const QDBusMessage& Message) {
    if (QDBusConnection* Bus = Current()) FUnconfirmed = Bus->send(Message) || FUnconfirmed;
  }
  // Waits at most BusTimeOut for what was sent to have left, so that a message sent last thing
  // before the program ends (the progress hidden, the screen saver's release) is not lost with
  // the connection.
  void Flush() {
    QDBusConnection* Bus = Current();
    if (!Bus || !FUnconfirmed) return;
    FUnconfirmed = false;
    // Messages leave in order: the bus's answer to a ping comes after all of them.
    Bus->call(
        Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer", "Ping"),
        QDBus::Block, static_cast<int>(TDesktop::BusTimeOut.count()));
  }

 private:
  void Close() {
    if (!FConnection) return;
    FConnection.reset();
    QDBusConnection::disconnectFromBus(FName);
  }

  QString (*FAddress)();
  QString FName;
  std::optional<QDBusConnection> FConnection;
  bool FUnconfirmed = false;  // sent since the last flush
};

}  // namespace

struct TDesktop::Impl {
  Impl(const std::string& Name, const std::string& Entry)
      : Application(ToQt(Name)),
        DesktopEntry(ToQt(Entry)),
        LauncherUri(QStringLiteral("application://") + this->DesktopEntry +
                    QStringLiteral(".desktop")) {
    ProgressTimer.setSingleShot(true);
    QObject::connect(&ProgressTimer, &QTimer::timeout, &Context, [this] {
      if (InBatch) SendProgress(true);
    });
  }
  ~Impl() {
    Session.Flush();
    System.Flush();
  }

  // Calls and gives Answer the reply, or the error (also when no reply came in time). The
  // call's watcher goes right after, with its copy of the reply: a descriptor in it stays open
  // as long as any copy lives.
  void Ask(QDBusConnection& Bus, const QDBusMessage& Message,
           std::function<void(const QDBusMessage&)> Answer) {
    auto Watcher = std::make_unique<QDBusPendingCallWatcher>(
        Bus.asyncCall(Message, static_cast<int>(BusTimeOut.count())));
    QDBusPendingCallWatcher* const Key = Watcher.get();
    QObject::connect(Key, &QDBusPendingCallWatcher::finished, &Context,
                     [this, Key, Answer = std::move(Answer)] {
                       QMetaObject::invokeMethod(
                           &Context, [this, Key] { Pending.erase(Key); }, Qt::QueuedConnection);
                       Answer(Key->reply());
                     });
    Pending.emplace(Key, std::move(Watcher));
  }

  bool Running(std::uint64_t Batch) const { return InBatch && Batch == Number; }

  // logind's lock for the batch; where logind does not give it, the ScreenSaver's.
  void HoldSleep(std::uint64_t Batch) {
    QDBusConnection* Bus = System.Connect();
    if (!Bus) {
      HoldScreenSaver(Batch);
      return;
    }
    QDBusMessage Inhibit = Call("org.freedesktop.login1", "/org/freedesktop/login1",
                                "org.freedesktop.login1.Manager", "Inhibit");
    Inhibit << QStringLiteral("sleep:idle") << Application << Why << QStringLiteral("block");
    Ask(*Bus, Inhibit, [this, Batch](const QDBusMessage& Reply) {
      const QList<QVariant> Values = Reply.arguments();
      const auto Lock = Reply.type() == QDBusMessage::ReplyMessage && Values.size() == 1
                            ? qvariant_cast<QDBusUnixFileDescriptor>(Values.front())
                            : QDBusUnixFileDescriptor();
      if (!Lock.isValid()) {
        HoldScreenSaver(Batch);
        return;
      }
      platform::UniqueFd Own(::fcntl(Lock.fileDescriptor(), F_DUPFD_CLOEXEC, 0));
      // A batch that has ended meanwhile lets it go at once.
      if (Running(Batch)) SleepLock = std::move(Own);
    });
  }

  void HoldScreenSaver(std::uint64_t Batch) {
    if (!Running(Batch)) return;
    QDBusConnection* Bus = Session.Current();  // made when the batch started
    if (!Bus) return;
    QDBusMessage Inhibit = Call("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                "org.freedesktop.ScreenSaver", "Inhibit");
    Inhibit << Application << Why;
    Ask(*Bus, Inhibit, [this, Batch](const QDBusMessage& Reply) {
      const QList<QVariant> Values = Reply.arguments();
      if (Reply.type() != QDBusMessage::ReplyMessage || Values.size() != 1) return;
      bool Number = false;
      const uint Given = Values.front().toUInt(&Number);
      if (!Number) return;
      if (Running(Batch)) {
        Cookie = Given;
      } else {
        UnInhibit(Given);
      }
    });
  }

  void UnInhibit(uint Given) {
    QDBusMessage Release = Call("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                "org.freedesktop.ScreenSaver", "UnInhibit");
    Release << Given;
    Session.Send(Release);
  }

  void SendProgress(bool Visible) {
    ProgressTimer.stop();
    LastProgress = TClock::now();
    SentShare = Share;
    ProgressShown = Visible && Session.Current();
    QDBusMessage Update = QDBusMessage::createSignal(
        QStringLiteral("/com/canonical/unity/launcherentry/") + DesktopEntry,
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    Update << LauncherUri
           << QVariantMap{{QStringLiteral("progress"), Share},
                          {QStringLiteral("progress-visible"), Visible}};
    Session.Send(Update);
  }

  const QString Application, DesktopEntry, LauncherUri;
  QString Why;
  TBus System{&SystemBusAddress, "system"};
  TBus Session{&SessionBusAddress, "session"};
  bool InBatch = false;
  std::uint64_t Number = 0;      // the running batch's, or the last one's
  platform::UniqueFd SleepLock;  // logind's lock for the running batch
  std::optional<uint> Cookie;    // the ScreenSaver's inhibition of the running batch
  double Share = 0, SentShare = -1;
  TClock::time_point LastProgress;
  bool ProgressShown = false;
  int Notices = 0;
  QTimer ProgressTimer;
  std::map<QDBusPendingCallWatcher*, std::unique_ptr<QDBusPendingCallWatcher>> Pending;
  // Receives the answers and the timer; it goes first, so nothing arrives after.
  QObject Context;
};

TDesktop::TDesktop(QWidget& /*Window*/, const std::string& Application,
                   const std::string& DesktopEntry)
    : FImpl(std::make_unique<Impl>(Application, DesktopEntry)) {}

TDesktop::~TDesktop() {
  BatchEnded();
}

void TDesktop::BatchStarted(const std::string& Why) {
  BatchEnded();
  Impl& D = *FImpl;
  D.InBatch = true;
  ++D.Number;
  D.Why = ToQt(Why);
  D.Share = 0;
  D.SentShare = -1;
  D.Session.Connect();
  D.HoldSleep(D.Number);
  D.SendProgress(true);
}

void TDesktop::BatchProgress(double Share) {
  Impl& D = *FImpl;
  if (!D.InBatch) return;
  D.Share = std::clamp(Share, 0.0, 1.0);
  if (D.Share == D.SentShare) {
    D.ProgressTimer.stop();
    return;
  }
  const auto Since = TClock::now() - D.LastProgress;
  if (Since >= ProgressInterval) {
    D.SendProgress(true);
  } else if (!D.ProgressTimer.isActive()) {
    D.ProgressTimer.start(std::chrono::ceil<std::chrono::milliseconds>(ProgressInterval - Since));
  }
}

void TDesktop::EntryFailed() {
  // The launcher entry has no error state.
}

void TDesktop::BatchEnded() noexcept {
  Impl& D = *FImpl;
  if (!D.InBatch) return;
  D.InBatch = false;
  D.SleepLock.Reset();
  try {
    if (D.Cookie) D.UnInhibit(*D.Cookie);
    D.Cookie.reset();
    D.SendProgress(false);
  } catch (...) {
    // Out of memory: the connection's end releases the rest.
  }
  D.ProgressShown = false;
}

void TDesktop::ShowNotice(const std::string& Summary, const std::string& Body) {
  Impl& D = *FImpl;
  if (!D.Session.Connect()) return;
  QDBusMessage Notify = Call("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                             "org.freedesktop.Notifications", "Notify");
  Notify << D.Application << 0u << D.DesktopEntry << ToQt(Summary) << ToQt(Body) << QStringList()
         << QVariantMap{{QStringLiteral("desktop-entry"), D.DesktopEntry}} << -1;
  D.Session.Send(Notify);
  ++D.Notices;
}

TDesktop::TState TDesktop::State() const {
  const Impl& D = *FImpl;
  return {D.SleepLock.Valid() || D.Cookie.has_value(), D.ProgressShown, D.Notices};
}

}  // namespace marlovent::qt
