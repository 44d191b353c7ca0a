#include "platform/posix/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

#include "platform/posix/FileDescriptor.h"

namespace marlovent::platform {
namespace {

constexpr int Caught[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read by the interface thread. Made once, kept for the process.
std::atomic<int> WriteEnd{-1};
int ReadEnd = -1;

extern "C" void OnTerminationSignal(int) {
  const int SavedErrno = errno;
  const int Fd = WriteEnd.load(std::memory_order_relaxed);
  // A full pipe already holds a request: the lost byte changes nothing.
  if (Fd >= 0) {
    [[maybe_unused]] const auto Written = ::write(Fd, "!", 1);
  }
  errno = SavedErrno;
}

void MakePipeOnce() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    Pipe Made = MakePipe();
    ::fcntl(Made.Read.Get(), F_SETFL, O_NONBLOCK);
    ::fcntl(Made.Write.Get(), F_SETFL, O_NONBLOCK);
    ReadEnd = Made.Read.Release();
    WriteEnd.store(Made.Write.Release());
  });
}

}  // namespace

int TerminationSignals::Install() {
  MakePipeOnce();
  struct sigaction Action {};
  Action.sa_handler = OnTerminationSignal;
  sigemptyset(&Action.sa_mask);
  Action.sa_flags = SA_RESTART;
  for (const int Signal : Caught) {
    // A signal the program was started with ignored stays ignored: `nohup` and a shell's
    // background jobs ask for exactly that.
    struct sigaction Current {};
    if (::sigaction(Signal, nullptr, &Current) == 0 && Current.sa_handler == SIG_IGN) continue;
    ::sigaction(Signal, &Action, nullptr);
  }
  return ReadEnd;
}

bool TerminationSignals::Take() {
  if (ReadEnd < 0) return false;
  bool Came = false;
  char Sink[64];
  while (::read(ReadEnd, Sink, sizeof Sink) > 0) Came = true;
  return Came;
}

}  // namespace marlovent::platform
