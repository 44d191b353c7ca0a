#include "qt/MeetingPoint.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include "qt/HandOverMessage.h"
#include "qt/SingleInstance.h"
#include "qt/Text.h"

namespace marlovent::qt {

namespace {

using TClock = TMeetingPoint::TClock;

// How long a later start may take to send its message once connected.
constexpr int MessageLimitMs = 10000;
// How long closing the point waits for a start that holds the lock.
constexpr int CloseLockMs = 2000;

std::string Environment(const char* Name) {
  return qgetenv(Name).toStdString();
}

// The desktop session's display: the Wayland display, else the X display without its screen
// number (":0.0" is ":0"); "none" without either.
std::string SessionDisplay() {
  std::string Display = Environment("WAYLAND_DISPLAY");
  if (Display.empty()) {
    Display = Environment("DISPLAY");
    const std::size_t Colon = Display.rfind(':');
    if (Colon != std::string::npos) {
      const std::size_t Dot = Display.find('.', Colon);
      if (Dot != std::string::npos) Display.erase(Dot);
    }
  }
  return Display.empty() ? "none" : Display;
}

// A folder that only this user may enter.
bool Private(const struct stat& Info) {
  return S_ISDIR(Info.st_mode) && Info.st_uid == ::getuid() && (Info.st_mode & 077) == 0;
}

// The user's runtime folder, else a folder of the user's own in the temporary folder (made
// here; never a link, which another user could have put there).
std::string RuntimeFolder() {
  std::string Runtime = Environment("XDG_RUNTIME_DIR");
  struct stat Info {};
  if (!Runtime.empty() && Runtime.front() == '/' && ::stat(Runtime.c_str(), &Info) == 0 &&
      Private(Info)) {
    return Runtime;
  }
  std::string Own = PathFromQt(QDir::tempPath()) + "/marlovent-" + std::to_string(::getuid());
  ::mkdir(Own.c_str(), 0700);  // or there already
  if (::lstat(Own.c_str(), &Info) == 0 && Private(Info)) return Own;
  return {};
}

}  // namespace

std::string SessionMeetingPoint() {
  const std::string Folder = RuntimeFolder();
  if (Folder.empty()) return {};
  std::string Name = Folder + "/marlovent-" + std::to_string(::getuid()) + "-" +
                     MeetingPointPart(SessionDisplay());
  const std::string Instance = Environment("MARLOVENT_INSTANCE");
  if (!Instance.empty()) Name += "-" + MeetingPointPart(Instance);
  return Name;
}

struct TMeetingPoint::TSystem {
  QString Name;  // the socket's path
  QString LockName;
  std::unique_ptr<QLocalServer> Server;      // once Taken
  std::unique_ptr<QLocalSocket> Connection;  // once Connected, until Exchange
  TAnswer Answer;

  void TakeWaiting() {
    while (QLocalSocket* Socket = Server->nextPendingConnection()) Take(Socket);
  }

  // Reads a later start's message as it arrives, answers it and closes. The socket belongs to
  // the server and deletes itself once closed.
  void Take(QLocalSocket* Socket) {
    auto Limit = std::make_unique<QTimer>(Socket);
    QTimer* Timer = Limit.release();  // the socket owns it
    Timer->setSingleShot(true);
    QObject::connect(Timer, &QTimer::timeout, Socket, [Socket] { Socket->abort(); });
    Timer->start(MessageLimitMs);
    auto Reader = std::make_shared<THandOverReader>();
    QObject::connect(Socket, &QLocalSocket::readyRead, Socket, [this, Socket, Timer, Reader] {
      const QByteArray Bytes = Socket->readAll();
      if (Reader->State() != THandOverReader::TState::Incomplete) return;
      switch (Reader->Feed(Bytes.constData(), std::size_t(Bytes.size()))) {
        case THandOverReader::TState::Incomplete:
          return;
        case THandOverReader::TState::Bad:
          Socket->abort();
          return;
        case THandOverReader::TState::Complete:
          break;
      }
      const char Reply = Answer(Reader->Files());
      Socket->write(&Reply, 1);
      Socket->disconnectFromServer();  // once the answer is written
      Timer->start(MessageLimitMs);    // for a start that never reads it
    });
    QObject::connect(Socket, &QLocalSocket::disconnected, Socket, &QObject::deleteLater);
  }

  // Stops listening, which removes the socket, under the lock: a start that found it refusing
  // would otherwise take the point, and the removal then take away the new program's socket.
  void StopListening() {
    if (!Server || !Server->isListening()) return;
    QLockFile Lock(LockName);
    Lock.tryLock(CloseLockMs);  // and closes all the same when it cannot
    Server->close();
  }
};

TMeetingPoint::TMeetingPoint(const std::string& Name) : FSystem(std::make_unique<TSystem>()) {
  FSystem->Name = PathToQt(Name);
  FSystem->LockName = PathToQt(Name + ".lock");
}

TMeetingPoint::~TMeetingPoint() {
  FSystem->StopListening();
}

TMeetingPoint::TReach TMeetingPoint::Reach(TClock::time_point Deadline, std::string& Problem) {
  TSystem& System = *FSystem;
  System.Connection.reset();
  QLockFile Lock(System.LockName);
  if (!Lock.tryLock(MsLeft(Deadline))) {
    if (Lock.error() == QLockFile::LockFailedError) {
      Problem = "another start holds the lock of " + PathFromQt(System.LockName);
      return TReach::Busy;
    }
    Problem = "cannot make the lock " + PathFromQt(System.LockName);
    return TReach::Unusable;
  }
  auto Socket = std::make_unique<QLocalSocket>();
  Socket->connectToServer(System.Name);
  if (Socket->waitForConnected(MsLeft(Deadline))) {
    System.Connection = std::move(Socket);
    return TReach::Connected;
  }
  const QLocalSocket::LocalSocketError Error = Socket->error();
  if (Error == QLocalSocket::SocketTimeoutError) {
    Problem = "the running program takes no connection";
    return TReach::Busy;
  }
  if (Error != QLocalSocket::ServerNotFoundError && Error != QLocalSocket::ConnectionRefusedError) {
    Problem = PathFromQt(System.Name) + ": " + FromQt(Socket->errorString());
    return TReach::Unusable;
  }
  // No program listens: a socket there is a killed program's.
  QLocalServer::removeServer(System.Name);
  auto Server = std::make_unique<QLocalServer>();
  if (!Server->listen(System.Name)) {
    Problem = PathFromQt(System.Name) + ": " + FromQt(Server->errorString());
    return TReach::Unusable;
  }
  System.Server = std::move(Server);
  return TReach::Taken;
}

TMeetingPoint::TReply TMeetingPoint::Exchange(const std::string& Message,
                                              TClock::time_point Deadline) {
  const std::unique_ptr<QLocalSocket> Socket = std::move(FSystem->Connection);
  if (!Socket) return TReply::Closed;
  // Out of time, or the connection went: which one it was, the clock tells.
  const auto Failed = [&] { return TClock::now() >= Deadline ? TReply::TimedOut : TReply::Closed; };
  if (Socket->write(Message.data(), qint64(Message.size())) != qint64(Message.size()))
    return TReply::Closed;
  while (Socket->bytesToWrite() > 0)
    if (!Socket->waitForBytesWritten(MsLeft(Deadline))) return Failed();
  char Reply = 0;
  while (Socket->read(&Reply, 1) != 1)
    if (!Socket->waitForReadyRead(MsLeft(Deadline))) return Failed();
  if (Reply == HandOverTaken) return TReply::Taken;
  if (Reply == HandOverEnding) return TReply::Ending;
  return TReply::Closed;
}

void TMeetingPoint::Serve(TAnswer Answer) {
  TSystem& System = *FSystem;
  if (!System.Server) return;
  System.Answer = std::move(Answer);
  QObject::connect(System.Server.get(), &QLocalServer::newConnection, System.Server.get(),
                   [&System] { System.TakeWaiting(); });
  System.TakeWaiting();
}

void TMeetingPoint::Close() {
  FSystem->StopListening();
}

}  // namespace marlovent::qt
