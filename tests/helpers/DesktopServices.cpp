// The desktop's services, as the test suite's own stand-ins on the test's own buses:
//   marlovent_desktopservices LOG SYSTEM_BUS SESSION_BUS SERVICE...
// A bus given as "-" is not used. The SERVICEs it offers:
//   login1         org.freedesktop.login1 on the system bus; Inhibit returns the write end of a
//                  fresh pipe and keeps the read end, so the end of every copy of the lock
//                  (the caller's close, or its death) is seen as the pipe's end
//   login1-silent  the same name, whose Inhibit never answers
//   screensaver    org.freedesktop.ScreenSaver on the session bus (Inhibit, UnInhibit)
//   notifications  org.freedesktop.Notifications on the session bus (Notify)
// It always records the com.canonical.Unity.LauncherEntry Update signals on the session bus.
// Everything it hears is appended to LOG at once, one line each, fields split by tabs:
//   login1.Inhibit WHAT WHO WHY MODE LOCK   (LOCK: "pipe:[INODE]", as /proc/PID/fd shows the
//                                            end it gave; "-" when it does not answer)
//   login1.Released LOCK
//   ScreenSaver.Inhibit APPLICATION REASON COOKIE
//   ScreenSaver.UnInhibit COOKIE
//   Notify APPLICATION REPLACES ICON SUMMARY BODY DESKTOP-ENTRY TIMEOUT
//   LauncherEntry.Update URI PROGRESS VISIBLE   ("-" for a property that is not there)
// and "ready" once it owns its names. It runs until it is killed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string LogPath;

void Log(const QStringList& Fields) {
  std::ofstream Out(LogPath, std::ios::app);
  Out << Fields.join(QLatin1Char('\t')).toStdString() << '\n';
  if (!Out) std::_Exit(97);
}

[[noreturn]] void Fail(const std::string& Why) {
  std::fprintf(stderr, "marlovent_desktopservices: %s\n", Why.c_str());
  std::_Exit(2);
}

// One lock handed out: the read end of its pipe, watched for the end of the write end.
struct TLock {
  int Read = -1;
  QString Name;
  std::unique_ptr<QSocketNotifier> Watch;
  ~TLock() {
    if (Read >= 0) ::close(Read);
  }
};

class TLogin1 : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public:
  explicit TLogin1(bool Silent) : FSilent(Silent) {}

 public slots:
  QDBusUnixFileDescriptor Inhibit(const QString& What, const QString& Who, const QString& Why,
                                  const QString& Mode) {
    if (FSilent) {
      Log({QStringLiteral("login1.Inhibit"), What, Who, Why, Mode, QStringLiteral("-")});
      setDelayedReply(true);
      FUnanswered.push_back(message());
      return {};
    }
    int Ends[2];
    if (::pipe2(Ends, O_CLOEXEC) != 0) Fail("pipe2 failed");
    struct stat Info {};
    ::fstat(Ends[1], &Info);
    auto Lock = std::make_unique<TLock>();
    Lock->Read = Ends[0];
    Lock->Name = QStringLiteral("pipe:[%1]").arg(static_cast<qulonglong>(Info.st_ino));
    Log({QStringLiteral("login1.Inhibit"), What, Who, Why, Mode, Lock->Name});
    // The reply carries its own copy; this one goes at once.
    QDBusUnixFileDescriptor Given(Ends[1]);
    ::close(Ends[1]);
    TLock* const Watched = Lock.get();
    Lock->Watch = std::make_unique<QSocketNotifier>(Ends[0], QSocketNotifier::Read);
    QObject::connect(Lock->Watch.get(), &QSocketNotifier::activated, this, [Watched] {
      char Byte;
      if (::read(Watched->Read, &Byte, 1) > 0) return;
      Watched->Watch->setEnabled(false);
      Log({QStringLiteral("login1.Released"), Watched->Name});
    });
    FLocks.push_back(std::move(Lock));
    return Given;
  }

 private:
  bool FSilent;
  std::vector<std::unique_ptr<TLock>> FLocks;
  std::vector<QDBusMessage> FUnanswered;
};

class TScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

 public slots:
  uint Inhibit(const QString& Application, const QString& Reason) {
    const uint Cookie = ++FLast;
    Log({QStringLiteral("ScreenSaver.Inhibit"), Application, Reason, QString::number(Cookie)});
    return Cookie;
  }
  void UnInhibit(uint Cookie) {
    Log({QStringLiteral("ScreenSaver.UnInhibit"), QString::number(Cookie)});
  }

 private:
  uint FLast = 40;
};

// A hint's or a property's value as text; "-" when it is not there.
QString Text(const QVariantMap& Map, const QString& Key) {
  if (!Map.contains(Key)) return QStringLiteral("-");
  QVariant Value = Map.value(Key);
  if (Value.canConvert<QDBusVariant>()) Value = qvariant_cast<QDBusVariant>(Value).variant();
  if (Value.typeId() == QMetaType::Bool)
    return Value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  if (Value.typeId() == QMetaType::Double) return QString::number(Value.toDouble(), 'g', 17);
  return Value.toString();
}

class TNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public slots:
  uint Notify(const QString& Application, uint Replaces, const QString& Icon,
              const QString& Summary, const QString& Body, const QStringList& /*Actions*/,
              const QVariantMap& Hints, int Timeout) {
    Log({QStringLiteral("Notify"), Application, QString::number(Replaces), Icon, Summary, Body,
         Text(Hints, QStringLiteral("desktop-entry")), QString::number(Timeout)});
    return ++FLast;
  }

 private:
  uint FLast = 0;
};

class TLauncherEntries : public QObject {
  Q_OBJECT

 public slots:
  void Update(const QString& Uri, const QVariantMap& Properties) {
    Log({QStringLiteral("LauncherEntry.Update"), Uri, Text(Properties, QStringLiteral("progress")),
         Text(Properties, QStringLiteral("progress-visible"))});
  }
};

QDBusConnection Connect(const QString& Address, const QString& Name) {
  QDBusConnection Bus = QDBusConnection::connectToBus(Address, Name);
  if (!Bus.isConnected()) Fail("cannot connect to " + Address.toStdString());
  return Bus;
}

void Offer(QDBusConnection& Bus, const char* Service, const char* Path, QObject& Object) {
  if (!Bus.registerObject(QLatin1String(Path), &Object, QDBusConnection::ExportAllSlots) ||
      !Bus.registerService(QLatin1String(Service)))
    Fail(std::string("cannot offer ") + Service);
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc < 4) Fail("usage: marlovent_desktopservices LOG SYSTEM_BUS SESSION_BUS SERVICE...");
  QCoreApplication Application(Argc, Argv);
  LogPath = Argv[1];
  const QString SystemAddress = QString::fromLocal8Bit(Argv[2]);
  const QString SessionAddress = QString::fromLocal8Bit(Argv[3]);
  std::vector<std::string> Services(Argv + 4, Argv + Argc);
  const auto Wanted = [&](const char* Name) {
    for (const std::string& Service : Services)
      if (Service == Name) return true;
    return false;
  };

  TLogin1 Login1(Wanted("login1-silent"));
  TScreenSaver ScreenSaver;
  TNotifications Notifications;
  TLauncherEntries Launcher;
  if (SystemAddress != QLatin1String("-")) {
    QDBusConnection System = Connect(SystemAddress, QStringLiteral("system"));
    if (Wanted("login1") || Wanted("login1-silent"))
      Offer(System, "org.freedesktop.login1", "/org/freedesktop/login1", Login1);
  }
  if (SessionAddress != QLatin1String("-")) {
    QDBusConnection Session = Connect(SessionAddress, QStringLiteral("session"));
    if (Wanted("screensaver"))
      Offer(Session, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", ScreenSaver);
    if (Wanted("notifications")) {
      Offer(Session, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
            Notifications);
    }
    if (!Session.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                         QStringLiteral("Update"), &Launcher, SLOT(Update(QString, QVariantMap)))) {
      Fail("cannot listen to the launcher entries");
    }
  }
  Log({QStringLiteral("ready")});
  return QCoreApplication::exec();
}

#include "DesktopServices.moc"
