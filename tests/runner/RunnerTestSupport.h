// Helpers for the runner's tests: command lines for the test child program, a recorder
// that keeps every event of a run for the test thread to look at, and the only way a test
// signals a process: after proving that the process is its own.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>
// A stopped run's processes end with 128 + 9 on Windows too.
#define SIGKILL 9
#define SIGTERM 15
#else
#include "platform/posix/FileDescriptor.h"
#endif

#include "platform/CommandLine.h"
#include "runner/CommandRunner.h"
#include "tests/helpers/ProcessInfo.h"

namespace marlovent::testing {

// The test child with the given steps (see TestChild.cpp).
inline std::string Child(const std::vector<std::string>& Steps) {
  std::vector<std::string> Arguments{MARLOVENT_TESTCHILD};
  Arguments.insert(Arguments.end(), Steps.begin(), Steps.end());
  return platform::JoinCommandLine(Arguments);
}

struct TDelivery {
  std::string Text;
  TOutputType Type;
  bool operator==(const TDelivery&) const = default;
};

inline TDelivery Entire(std::string Text) {
  return {std::move(Text), TOutputType::otEntireLine};
}
inline TDelivery Beginning(std::string Text) {
  return {std::move(Text), TOutputType::otBeginningOfLine};
}

inline std::ostream& operator<<(std::ostream& Out, const TDelivery& D) {
  return Out << (D.Type == TOutputType::otEntireLine ? "Entire(" : "Beginning(") << '"' << D.Text
             << "\")";
}

// Records deliveries and ends; the handlers run on the worker, the checks on the test thread.
class TRecorder {
 public:
  explicit TRecorder(TCommandRunner& Runner) {
    Runner.OnNewLine = [this](TCommandRunner& Sender, const std::string& Line, TOutputType Type) {
      const bool Running = Sender.IsRunning();
      const int InLines = Sender.Lines.Count();
      const std::string Last = InLines > 0 ? Sender.Lines[InLines - 1] : std::string();
      const std::lock_guard Lock(FMutex);
      FDeliveries.push_back({Line, Type});
      // A complete line is in Lines before it is reported.
      if (Type == TOutputType::otEntireLine && (InLines == 0 || Last != Line)) ++FOrderFaults;
      // Every delivery comes before the run reports that it is no longer running.
      if (!Running) ++FOrderFaults;
    };
    Runner.OnTerminated = [this](TCommandRunner& Sender) {
      const bool StillRunning = Sender.IsRunning();
      const std::lock_guard Lock(FMutex);
      ++FTerminated;
      if (StillRunning) ++FOrderFaults;
      FChanged.notify_all();
    };
  }

  // Waits for OnTerminated; false when it did not come in time.
  bool WaitTerminated(std::chrono::milliseconds Limit = std::chrono::seconds(20)) {
    std::unique_lock Lock(FMutex);
    return FChanged.wait_for(Lock, Limit, [this] { return FTerminated > 0; });
  }

  std::vector<TDelivery> Deliveries() const {
    const std::lock_guard Lock(FMutex);
    return FDeliveries;
  }
  int Terminated() const {
    const std::lock_guard Lock(FMutex);
    return FTerminated;
  }
  int OrderFaults() const {
    const std::lock_guard Lock(FMutex);
    return FOrderFaults;
  }

 private:
  mutable std::mutex FMutex;
  std::condition_variable FChanged;
  std::vector<TDelivery> FDeliveries;
  int FTerminated = 0;
  int FOrderFaults = 0;
};

// Waits until Condition holds; false when it did not within Limit.
template <typename F>
bool Eventually(F Condition, std::chrono::milliseconds Limit = std::chrono::seconds(10)) {
  const auto Deadline = std::chrono::steady_clock::now() + Limit;
  while (!Condition()) {
    if (std::chrono::steady_clock::now() > Deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

#ifdef _WIN32
// A handle that holds on to a process, as a pidfd does on Linux.
class TProcessRef {
 public:
  explicit TProcessRef(HANDLE Handle = nullptr) : FHandle(Handle) {}
  TProcessRef(TProcessRef&& Other) noexcept : FHandle(Other.FHandle) { Other.FHandle = nullptr; }
  TProcessRef(const TProcessRef&) = delete;
  TProcessRef& operator=(const TProcessRef&) = delete;
  ~TProcessRef() {
    if (FHandle) ::CloseHandle(FHandle);
  }
  bool Valid() const { return FHandle != nullptr; }
  HANDLE Get() const { return FHandle; }

 private:
  HANDLE FHandle;
};

inline TProcessRef OpenProcess(int Pid) {
  if (Pid <= 0) return TProcessRef();
  return TProcessRef(
      ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                    static_cast<DWORD>(Pid)));
}

inline bool EndsWithin(const TProcessRef& Process, std::chrono::milliseconds Limit) {
  return ::WaitForSingleObject(Process.Get(), static_cast<DWORD>(Limit.count())) == WAIT_OBJECT_0;
}

// The parent of Pid as the system's process list gives it, or -1.
inline int ParentOf(int Pid) {
  const HANDLE Snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (Snapshot == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32W Entry{};
  Entry.dwSize = sizeof Entry;
  int Parent = -1;
  for (BOOL More = ::Process32FirstW(Snapshot, &Entry); More;
       More = ::Process32NextW(Snapshot, &Entry))
    if (static_cast<int>(Entry.th32ProcessID) == Pid)
      Parent = static_cast<int>(Entry.th32ParentProcessID);
  ::CloseHandle(Snapshot);
  return Parent;
}

inline bool IsOwnDescendant(int Pid) {
  const int Self = static_cast<int>(::GetCurrentProcessId());
  if (Pid <= 0 || Pid == Self) return false;
  int Ancestor = Pid;
  for (int Depth = 0; Depth < 64 && Ancestor > 0; ++Depth) {
    Ancestor = ParentOf(Ancestor);
    if (Ancestor == Self) return true;
  }
  return false;
}

// Whether a process is gone: no longer there, or ended.
inline bool ProcessGone(int Pid) {
  const TProcessRef Process = OpenProcess(Pid);
  return !Process.Valid() || EndsWithin(Process, std::chrono::milliseconds(0));
}

// Ends Pid as Signal would (exit code 128 + Signal), only once it is proven our own.
[[nodiscard]] inline ::testing::AssertionResult SignalOwn(int Pid, int Signal) {
  const TProcessRef Process = OpenProcess(Pid);
  if (!Process.Valid())
    return ::testing::AssertionFailure() << "no process " << Pid << " to signal";
  if (!IsOwnDescendant(Pid))
    return ::testing::AssertionFailure() << "process " << Pid << " is not one of this test's";
  if (EndsWithin(Process, std::chrono::milliseconds(0))) return ::testing::AssertionSuccess();
  if (!::TerminateProcess(Process.Get(), static_cast<UINT>(128 + Signal)))
    return ::testing::AssertionFailure() << "ending " << Pid << " failed";
  return ::testing::AssertionSuccess();
}
#else
// The parent of Pid, or -1 when there is no such process (a zombie still has one).
inline int ParentOf(int Pid) {
  return ProcessInfoOf(Pid).Parent;
}

// Whether Pid is a process this test started, directly or through its children: a positive
// pid, not this process, whose chain of parents leads here. The test main makes this
// process the subreaper of its descendants, so a grandchild whose parent has ended is
// handed to this process rather than to init and still counts.
inline bool IsOwnDescendant(int Pid) {
  if (Pid <= 0 || Pid == ::getpid()) return false;
  int Ancestor = Pid;
  for (int Depth = 0; Depth < 64 && Ancestor > 1; ++Depth) {
    Ancestor = ParentOf(Ancestor);
    if (Ancestor == ::getpid()) return true;
  }
  return false;
}

// A pidfd that holds on to Pid's process; empty when there is no such process.
inline platform::UniqueFd OpenProcess(int Pid) {
  if (Pid <= 0) return platform::UniqueFd();
  return platform::UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0)));
}

// Whether the process behind a pidfd has ended, waiting for that at most Limit.
inline bool EndsWithin(const platform::UniqueFd& Process, std::chrono::milliseconds Limit) {
  pollfd Fd{Process.Get(), POLLIN, 0};
  int Ready;
  do {
    Ready = ::poll(&Fd, 1, static_cast<int>(Limit.count()));
  } while (Ready < 0 && errno == EINTR);
  return Ready > 0;
}

// Sends Signal to Pid only once it is proven one of this test's own processes (see
// IsOwnDescendant); anything else fails the test and gets nothing. The pidfd pins the
// process from the check to the signal: a process that ends and whose pid is taken by
// another in between is never reached. One that has already ended needs nothing.
[[nodiscard]] inline ::testing::AssertionResult SignalOwn(int Pid, int Signal) {
  const platform::UniqueFd Process = OpenProcess(Pid);
  if (!Process.Valid())
    return ::testing::AssertionFailure() << "no process " << Pid << " to signal";
  if (!IsOwnDescendant(Pid))
    return ::testing::AssertionFailure() << "process " << Pid << " is not one of this test's";
  // Unless it has ended meanwhile, the pid named the pinned process during the check.
  if (EndsWithin(Process, std::chrono::milliseconds(0))) return ::testing::AssertionSuccess();
  if (::syscall(SYS_pidfd_send_signal, Process.Get(), Signal, nullptr, 0) != 0)
    return ::testing::AssertionFailure() << "signal " << Signal << " to " << Pid << " failed";
  return ::testing::AssertionSuccess();
}

// Whether the process Pid ends within Limit; it must be one of this test's own. Waits for
// the end itself, not in steps.
[[nodiscard]] inline ::testing::AssertionResult OwnProcessEnds(
    int Pid, std::chrono::milliseconds Limit = std::chrono::seconds(10)) {
  if (Pid <= 0) return ::testing::AssertionFailure() << "no process " << Pid;
  const platform::UniqueFd Process = OpenProcess(Pid);
  if (!Process.Valid()) return ::testing::AssertionSuccess() << "already reaped";
  if (!IsOwnDescendant(Pid)) {
    return ::testing::AssertionFailure() << "process " << Pid << " is not one of this test's";
  }
  if (!EndsWithin(Process, Limit)) {
    return ::testing::AssertionFailure()
           << "process " << Pid << " still runs after " << Limit.count() << " ms";
  }
  return ::testing::AssertionSuccess();
}
#endif

// The number after "Prefix " in the first such line of Lines; -1 when there is none.
inline int NumberAfter(const TStringList& Lines, const std::string& Prefix) {
  for (const auto& Line : Lines.Snapshot())
    if (Line.rfind(Prefix + " ", 0) == 0) return std::stoi(Line.substr(Prefix.size() + 1));
  return -1;
}

}  // namespace marlovent::testing
