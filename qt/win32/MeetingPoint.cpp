#include "qt/MeetingPoint.h"

#include <windows.h>
// After windows.h:
#include <sddl.h>

#include <QTimer>
#include <QWinEventNotifier>
#include <algorithm>
#include <optional>

#include "platform/SystemError.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Utf16.h"
#include "qt/HandOverMessage.h"
#include "qt/SingleInstance.h"
#include "qt/Text.h"

namespace marlovent::qt {

namespace {

using platform::UniqueHandle;
using TClock = TMeetingPoint::TClock;

constexpr DWORD PipeBuffer = 4096;
// How long a later start may take to send its message and read the answer once connected.
constexpr int MessageLimitMs = 10000;
// Rounds of "not there - taken by another meanwhile" before a start gives up: each round
// ends in a blocking wait, so this only bounds a pipe that keeps coming and going.
constexpr int TakeRounds = 50;
// Waits for a start that fail in a row before the program stops serving the point.
constexpr int MaxFailedConnects = 100;

std::string LastErrorText(const std::string& What) {
  const DWORD Error = ::GetLastError();
  return What + ": " + platform::SystemErrorText(int(Error));
}

// The user's SID as text ("S-1-5-21-..."), or empty.
std::string UserSid() {
  HANDLE Raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &Raw)) return {};
  const UniqueHandle Token(Raw);
  DWORD Size = 0;
  ::GetTokenInformation(Token.Get(), TokenUser, nullptr, 0, &Size);
  if (Size == 0) return {};
  std::vector<unsigned char> Buffer(Size);
  if (!::GetTokenInformation(Token.Get(), TokenUser, Buffer.data(), Size, &Size)) return {};
  const auto* User = reinterpret_cast<const TOKEN_USER*>(Buffer.data());
  LPWSTR Text = nullptr;
  if (!::ConvertSidToStringSidW(User->User.Sid, &Text)) return {};
  std::string Sid = platform::Utf8(Text);
  ::LocalFree(Text);
  return Sid;
}

// Runs one overlapped transfer on Handle and waits for it until Deadline; a transfer still
// under way then is cancelled (and waited for: Overlapped must outlive it).
enum class TTransfer { Done, Failed, TimedOut };
template <typename TStart>
TTransfer Transfer(HANDLE Handle, HANDLE Event, TClock::time_point Deadline, TStart Start,
                   DWORD& Done) {
  OVERLAPPED Overlapped{};
  Overlapped.hEvent = Event;
  ::ResetEvent(Event);
  Done = 0;
  if (!Start(Overlapped) && ::GetLastError() != ERROR_IO_PENDING) return TTransfer::Failed;
  if (::WaitForSingleObject(Event, MsLeft(Deadline)) != WAIT_OBJECT_0) {
    ::CancelIo(Handle);
    ::GetOverlappedResult(Handle, &Overlapped, &Done, TRUE);
    return TTransfer::TimedOut;
  }
  return ::GetOverlappedResult(Handle, &Overlapped, &Done, FALSE) ? TTransfer::Done
                                                                  : TTransfer::Failed;
}

}  // namespace

std::string SessionMeetingPoint() {
  const std::string Sid = UserSid();
  DWORD Session = 0;
  if (Sid.empty() || !::ProcessIdToSessionId(::GetCurrentProcessId(), &Session)) return {};
  std::string Name =
      "\\\\.\\pipe\\marlovent-" + MeetingPointPart(Sid) + "-" + std::to_string(Session);
  const std::string Instance = FromQt(qEnvironmentVariable("MARLOVENT_INSTANCE"));
  if (!Instance.empty()) Name += "-" + MeetingPointPart(Instance);
  return Name;
}

// The program that took the point serves its one pipe instance: it waits for a start to
// connect, reads its message, writes the answer, waits until the start has closed its end
// (disconnecting earlier would throw the unread answer away), and then waits for the next
// start. Every step is one overlapped operation whose event the event loop watches.
struct TMeetingPoint::TSystem {
  std::wstring Name;
  UniqueHandle Connection;  // a start's end, once Connected, until Exchange

  UniqueHandle Pipe;   // once Taken: the one instance of the pipe
  UniqueHandle Event;  // signalled when the operation under way ends
  OVERLAPPED Overlapped{};
  bool Pending = false;             // an operation on Overlapped is under way
  std::optional<bool> EndedAtOnce;  // one that ended as it began (true: succeeded)
  std::unique_ptr<QWinEventNotifier> Notifier;
  std::unique_ptr<QTimer> Limit;  // a start that takes too long is dropped
  enum class TStep { Idle, Connecting, Reading, Writing, Draining } Step = TStep::Idle;
  char Buffer[PipeBuffer] = {};
  THandOverReader Reader;
  char Reply = 0;
  bool Closing = false;    // stop after the start that is being answered
  int FailedConnects = 0;  // in a row
  TAnswer Answer;

  ~TSystem() { Shut(); }

  // Begins an overlapped operation; its end comes through the event.
  template <typename TStart>
  void Begin(TStep Next, TStart Start) {
    Step = Next;
    ::ResetEvent(Event.Get());
    Overlapped = OVERLAPPED{};
    Overlapped.hEvent = Event.Get();
    if (Start(Overlapped) || ::GetLastError() == ERROR_IO_PENDING) {
      Pending = true;
      return;
    }
    // A start that connected before the wait began is there already; anything else failed.
    EndedAtOnce = Next == TStep::Connecting && ::GetLastError() == ERROR_PIPE_CONNECTED;
    ::SetEvent(Event.Get());
  }

  void Listen() {
    Reader = THandOverReader();
    Begin(TStep::Connecting,
          [this](OVERLAPPED& Ov) { return ::ConnectNamedPipe(Pipe.Get(), &Ov); });
  }
  void Read() {
    Begin(Step == TStep::Draining ? TStep::Draining : TStep::Reading, [this](OVERLAPPED& Ov) {
      return ::ReadFile(Pipe.Get(), Buffer, sizeof Buffer, nullptr, &Ov);
    });
  }
  void Write() {
    Begin(TStep::Writing,
          [this](OVERLAPPED& Ov) { return ::WriteFile(Pipe.Get(), &Reply, 1, nullptr, &Ov); });
  }

  void Signalled() {
    bool Succeeded = false;
    DWORD Done = 0;
    if (Pending) {
      Succeeded = ::GetOverlappedResult(Pipe.Get(), &Overlapped, &Done, FALSE);
      if (!Succeeded && ::GetLastError() == ERROR_IO_INCOMPLETE) return;  // an earlier signal
      Pending = false;
    } else if (EndedAtOnce) {
      Succeeded = *EndedAtOnce;
      EndedAtOnce.reset();
    } else {
      return;
    }
    Ended(Succeeded, Done);
  }

  void Ended(bool Succeeded, DWORD Done) {
    switch (Step) {
      case TStep::Idle:
        return;
      case TStep::Connecting:
        if (!Succeeded) {
          // A start that came and went before it was seen; but a pipe that fails every time
          // would keep the loop busy: it is given up.
          if (++FailedConnects >= MaxFailedConnects) Closing = true;
          return Next();
        }
        FailedConnects = 0;
        Limit->start(MessageLimitMs);
        return Read();
      case TStep::Reading:
        if (!Succeeded || Done == 0) return Next();
        switch (Reader.Feed(Buffer, Done)) {
          case THandOverReader::TState::Incomplete:
            return Read();
          case THandOverReader::TState::Bad:
            return Next();
          case THandOverReader::TState::Complete:
            break;
        }
        Reply = Answer(Reader.Files());
        return Write();
      case TStep::Writing:
        if (!Succeeded) return Next();
        Step = TStep::Draining;
        return Read();
      case TStep::Draining:
        // Whatever more comes is read and passed over, until the start closes its end.
        if (Succeeded) return Read();
        return Next();
    }
  }

  // Done with this start: waits for the next one, or stops when closing.
  void Next() {
    Cancel();
    Limit->stop();
    if (Closing) return Shut();
    ::DisconnectNamedPipe(Pipe.Get());
    Listen();
  }

  void Cancel() {
    if (Pending) {
      DWORD Done = 0;
      ::CancelIo(Pipe.Get());
      ::GetOverlappedResult(Pipe.Get(), &Overlapped, &Done, TRUE);
      Pending = false;
    }
    EndedAtOnce.reset();
    if (Event.Valid()) ::ResetEvent(Event.Get());
  }

  // Stops serving. Called from the notifier's and the timer's own signals, so both stay
  // (switched off) until the object goes.
  void Shut() {
    if (!Pipe.Valid()) return;
    Cancel();
    Step = TStep::Idle;
    if (Notifier) Notifier->setEnabled(false);
    if (Limit) Limit->stop();
    Pipe.Reset();  // the name is free from here on
  }

  bool Take() {
    HANDLE Raw = ::CreateNamedPipeW(
        Name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, PipeBuffer,
        PipeBuffer, 0, nullptr);
    if (Raw == INVALID_HANDLE_VALUE) return false;
    Pipe = UniqueHandle(Raw);
    Event = UniqueHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!Event.Valid()) {
      Pipe.Reset();
      return false;
    }
    Notifier = std::make_unique<QWinEventNotifier>(Event.Get());
    QObject::connect(Notifier.get(), &QWinEventNotifier::activated, Notifier.get(),
                     [this] { Signalled(); });
    Limit = std::make_unique<QTimer>();
    Limit->setSingleShot(true);
    QObject::connect(Limit.get(), &QTimer::timeout, Limit.get(), [this] { Next(); });
    return true;
  }
};

TMeetingPoint::TMeetingPoint(const std::string& Name) : FSystem(std::make_unique<TSystem>()) {
  FSystem->Name = platform::Utf16(Name);
}

TMeetingPoint::~TMeetingPoint() = default;

TMeetingPoint::TReach TMeetingPoint::Reach(TClock::time_point Deadline, std::string& Problem) {
  TSystem& System = *FSystem;
  System.Connection.Reset();
  for (int Round = 0; Round < TakeRounds; ++Round) {
    const HANDLE Raw = ::CreateFileW(System.Name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (Raw != INVALID_HANDLE_VALUE) {
      System.Connection = UniqueHandle(Raw);
      return TReach::Connected;
    }
    const DWORD Error = ::GetLastError();
    if (Error == ERROR_PIPE_BUSY) {
      // The program answers another start, or is stuck: wait for it to listen again.
      const DWORD Left = MsLeft(Deadline);
      if (Left == 0) {
        Problem = "the running program takes no connection";
        return TReach::Busy;
      }
      ::WaitNamedPipeW(System.Name.c_str(), Left);
      continue;
    }
    if (Error != ERROR_FILE_NOT_FOUND) {
      Problem = LastErrorText("cannot open the pipe " + platform::Utf8(System.Name));
      return TReach::Unusable;
    }
    if (System.Take()) return TReach::Taken;
    const DWORD TakeError = ::GetLastError();
    // Another start made the pipe just now: connect to it.
    if (TakeError == ERROR_ACCESS_DENIED || TakeError == ERROR_PIPE_BUSY) {
      ::WaitNamedPipeW(System.Name.c_str(), std::max<DWORD>(MsLeft(Deadline), 1));
      if (MsLeft(Deadline) == 0) break;
      continue;
    }
    Problem = LastErrorText("cannot make the pipe " + platform::Utf8(System.Name));
    return TReach::Unusable;
  }
  Problem = "the pipe " + platform::Utf8(System.Name) + " keeps coming and going";
  return TReach::Busy;
}

TMeetingPoint::TReply TMeetingPoint::Exchange(const std::string& Message,
                                              TClock::time_point Deadline) {
  const UniqueHandle Connection = std::move(FSystem->Connection);
  if (!Connection.Valid()) return TReply::Closed;
  const UniqueHandle Event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!Event.Valid()) return TReply::Closed;
  // The running program may bring its window to the front: this start is the one the user
  // just made, which Windows lets do so.
  ::AllowSetForegroundWindow(ASFW_ANY);
  const auto Failed = [](TTransfer Result) {
    return Result == TTransfer::TimedOut ? TReply::TimedOut : TReply::Closed;
  };
  const HANDLE Handle = Connection.Get();
  for (std::size_t Sent = 0; Sent < Message.size();) {
    const DWORD Piece = DWORD(std::min<std::size_t>(Message.size() - Sent, 1u << 20));
    DWORD Done = 0;
    const TTransfer Result = Transfer(
        Handle, Event.Get(), Deadline,
        [&](OVERLAPPED& Ov) {
          return ::WriteFile(Handle, Message.data() + Sent, Piece, nullptr, &Ov);
        },
        Done);
    if (Result != TTransfer::Done) return Failed(Result);
    Sent += Done;
  }
  char Reply = 0;
  DWORD Done = 0;
  const TTransfer Result = Transfer(
      Handle, Event.Get(), Deadline,
      [&](OVERLAPPED& Ov) { return ::ReadFile(Handle, &Reply, 1, nullptr, &Ov); }, Done);
  if (Result != TTransfer::Done) return Failed(Result);
  if (Done == 1 && Reply == HandOverTaken) return TReply::Taken;
  if (Done == 1 && Reply == HandOverEnding) return TReply::Ending;
  return TReply::Closed;
}

void TMeetingPoint::Serve(TAnswer Answer) {
  TSystem& System = *FSystem;
  if (!System.Pipe.Valid() || System.Step != TSystem::TStep::Idle) return;
  System.Answer = std::move(Answer);
  System.Listen();
}

void TMeetingPoint::Close() {
  TSystem& System = *FSystem;
  System.Closing = true;
  // Waiting for a start, or not serving yet: stop now; else after the start being answered.
  if (System.Step == TSystem::TStep::Idle || System.Step == TSystem::TStep::Connecting)
    System.Shut();
}

}  // namespace marlovent::qt
