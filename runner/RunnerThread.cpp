#include "runner/RunnerThread.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/MainThreadQueue.h"
#include "runner/ProcessTimer.h"

namespace marlovent {

namespace {

constexpr std::size_t InitialBufferSize = 1024;
// A large pipe lets a fast child write a lot before the worker has to wake.
constexpr int OutputPipeSize = 1 << 20;
// Without a pidfd the child's end is looked for this often.
constexpr int FallbackPollMs = 10;

thread_local TRunnerThread* CurrentWorker = nullptr;

}  // namespace

TRunnerThread::TRunnerThread(TCommandRunner& Runner, TStringList& Lines, TProcessTimer& Timer,
                             TRunOutcome& Outcome, TSettings Settings)
    : FRunner(Runner),
      FLines(Lines),
      FTimer(Timer),
      FOutcome(Outcome),
      FSettings(std::move(Settings)),
      FThread([this] { Execute(); }) {}

TRunnerThread::~TRunnerThread() {
  Terminate();
  WaitFor();
}

void TRunnerThread::Terminate() {
  FTerminated.store(true);
  FWake.Signal();
}

TRunnerThread* TRunnerThread::Current() {
  return CurrentWorker;
}

void TRunnerThread::WaitFor() {
  if (CurrentWorker == this) return;
  platform::MainThreadQueue::Instance().WaitUntil([this] { return Finished(); });
  if (FThread.joinable()) FThread.join();  // a nested wait may have joined it already
}

void TRunnerThread::Execute() {
  CurrentWorker = this;
  std::optional<platform::ChildProcess> Child;
  platform::Pipe Output;
  try {
    Output = platform::MakePipe();
    Run(Output, Child);
  } catch (const std::exception& Error) {
    FOutcome.SetError(Error.what());
  } catch (...) {
    FOutcome.SetError("unknown error in the run of " + FSettings.CommandLine);
  }
  FTimer.StopCounting();
  if (Child) Release(*Child, Output.Read);
  if (FSettings.OnTerminated) {
    try {
      FSettings.OnTerminated(FRunner);
    } catch (const std::exception& Error) {
      FOutcome.SetError(Error.what());
    } catch (...) {
      FOutcome.SetError("unknown exception from OnTerminated");
    }
  }
  FFinished.store(true, std::memory_order_release);
  platform::MainThreadQueue::Instance().Wake();
}

void TRunnerThread::Run(platform::Pipe& Output, std::optional<platform::ChildProcess>& Child) {
  // Its write end is kept and never written: a child that reads its input waits.
  platform::Pipe Input = platform::MakePipe();
  ::fcntl(Output.Write.Get(), F_SETPIPE_SZ, OutputPipeSize);  // a smaller pipe also works
  ::fcntl(Output.Read.Get(), F_SETFL, O_NONBLOCK);

  const std::vector<std::string> Arguments = platform::SplitCommandLine(FSettings.CommandLine);
  try {
    Child.emplace(platform::ChildProcess::Spawn(Arguments, Input.Read.Get(), Output.Write.Get(),
                                                Output.Write.Get()));
  } catch (const platform::SystemError&) {
    throw TCreateProcessError(FSettings.CommandLine + " doesn't exist.");
  }
  // The child holds its own copies; the pipe ends once every writer has gone.
  Output.Write.Reset();
  Input.Read.Reset();

  FBuffer.assign(InitialBufferSize, '\0');
  try {
    Poll(*Child, Output.Read);
    FSplitter.Finish();
  } catch (...) {
    FFailed = true;  // its child does not outlive a failed run
    throw;
  }
  // Known before IsRunning turns false; the child itself is reaped only afterwards.
  RecordEnd(Child->Ended());
}

void TRunnerThread::Release(platform::ChildProcess& Child, platform::UniqueFd& Output) {
  // The child is still unreaped, so its group's id is still reserved: a stop that came
  // while the run was running, even as the child ended, takes what it left behind.
  if (Stopping()) Child.KillGroup();
  if (Stopping() || Child.HasEnded()) {
    const platform::ChildEnd End = Child.Reap();
    if (!FOutcome.ExitCode()) RecordEnd(End);
  } else {
    // A time-out leaves the child running: the reaper drains its output and reaps it.
    Child.Abandon(std::move(Output));
  }
}

void TRunnerThread::RecordEnd(const std::optional<platform::ChildEnd>& End) {
  if (End)
    FOutcome.SetExitCode(End->ExitCode(), End->Signal);
  else
    FOutcome.SetExitCode(std::nullopt);
}

void TRunnerThread::Poll(platform::ChildProcess& Child, const platform::UniqueFd& Output) {
  while (true) {
    FTimer.AdvanceTo(TProcessTimer::Clock::now());
    // Sampled before the read: the cycle that sees the end has taken in all output.
    const bool Ended = Child.HasEnded();
    ReadWaiting(Output.Get());
    if (Stopping()) Child.KillGroup();
    if (Ended || TimedOut()) return;
    WaitForEvent(Child, Output.Get());
  }
}

// Once a line: inline, so that the splitter's loop keeps its pace.
inline void TRunnerThread::TSplitSink::LineEnded() {
  Worker.FTimer.ResetTimeAfterLastOutput();
}

inline void TRunnerThread::TSplitSink::AddLine(const std::string& Line) {
  Worker.FLines.Append(Line);
}

inline void TRunnerThread::TSplitSink::Deliver(const std::string& Text, TOutputType Type) {
  if (Worker.FSettings.OnNewLine && !Worker.FFailed) Worker.CallOnNewLine(Text, Type);
}

// The one read cycle: whatever waits in the pipe, in one read, to the splitter.
void TRunnerThread::ReadWaiting(int Fd) {
  const std::size_t Waiting = platform::BytesWaiting(Fd);
  if (Waiting == 0) return;
  if (Waiting > FBuffer.size()) FBuffer.resize(Waiting);
  ssize_t Count;
  do {
    Count = ::read(Fd, FBuffer.data(), FBuffer.size());
  } while (Count < 0 && errno == EINTR);
  if (Count <= 0) return;
  const int LinesBefore = FLines.Count();
  FSplitter.Feed(FBuffer.data(), static_cast<std::size_t>(Count));
  // Whoever waits for an answer in Lines looks again.
  if (FLines.Count() != LinesBefore) platform::MainThreadQueue::Instance().Wake();
}

void TRunnerThread::CallOnNewLine(const std::string& Text, TOutputType Type) {
  try {
    FSettings.OnNewLine(FRunner, Text, Type);
  } catch (const std::exception& Error) {
    HandlerFailed(Error.what());
  } catch (...) {
    HandlerFailed("unknown exception from OnNewLine");
  }
}

void TRunnerThread::HandlerFailed(const char* Message) {
  // A broken handler gets nothing more; the run ends as if stopped.
  FFailed = true;
  FOutcome.SetError(Message);
}

bool TRunnerThread::TimedOut() const {
  const auto Exceeds = [](std::int32_t Limit, const std::atomic<std::int32_t>& Counter) {
    return Limit >= 1 && Counter.load(std::memory_order_relaxed) > Limit;
  };
  return Exceeds(FSettings.MaxTimeAfterBeginning, FTimer.TimeAfterBeginning) ||
         Exceeds(FSettings.MaxTimeAfterLastOutput, FTimer.TimeAfterLastOutput);
}

void TRunnerThread::WaitForEvent(const platform::ChildProcess& Child, int Fd) {
  pollfd Fds[3] = {
      {FPipeOpen ? Fd : -1, POLLIN, 0}, {Child.ExitFd(), POLLIN, 0}, {FWake.Fd(), POLLIN, 0}};
  int Timeout = -1;
  if (FSettings.MaxTimeAfterBeginning >= 1 || FSettings.MaxTimeAfterLastOutput >= 1) {
    const auto Left = FTimer.NextTickAt() - TProcessTimer::Clock::now();
    // Rounded up: waking a little late is harmless, waking early would spin.
    Timeout = static_cast<int>(
        std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(Left).count()));
  }
  if (Child.ExitFd() < 0 && (Timeout < 0 || Timeout > FallbackPollMs)) Timeout = FallbackPollMs;
  if (::poll(Fds, 3, Timeout) < 0) {
    if (errno == EINTR) return;  // the next cycle looks again
    throw platform::SystemError("poll", errno);
  }
  if ((Fds[0].revents & (POLLHUP | POLLERR)) != 0 && platform::BytesWaiting(Fd) == 0)
    FPipeOpen = false;  // every writer has gone: polling the pipe again would spin
  if (Fds[2].revents != 0) FWake.Clear();
}

}  // namespace marlovent
