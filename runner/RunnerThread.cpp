#include "runner/RunnerThread.h"

#include <algorithm>
#include <exception>

#include "platform/MainThreadQueue.h"
#include "runner/ProcessTimer.h"

namespace marlovent {

namespace {

thread_local TRunnerThread* CurrentWorker = nullptr;

}  // namespace

TRunnerThread::TRunnerThread(TCommandRunner& Runner, TStringList& Lines, TProcessTimer& Timer,
                             std::atomic<bool>& Running, TRunOutcome& Outcome, TSettings Settings)
    : FRunner(Runner),
      FLines(Lines),
      FTimer(Timer),
      FRunning(Running),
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
  std::optional<platform::ChildRun> Child;
  try {
    Run(Child);
  } catch (const std::exception& Error) {
    FOutcome.SetError(Error.what());
  } catch (...) {
    FOutcome.SetError("unknown error in the run of " + FSettings.CommandLine);
  }
  FTimer.StopCounting();
  // All output is delivered and the child's end is recorded: IsRunning turns false here,
  // before the child is released and before OnTerminated.
  FRunning.store(false);
  if (Child) Release(*Child);
  Child.reset();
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

void TRunnerThread::Run(std::optional<platform::ChildRun>& Child) {
  try {
    Child.emplace(FSettings.CommandLine);
  } catch (const platform::ChildStartError&) {
    throw TCreateProcessError(FSettings.CommandLine + " doesn't exist.");
  }
  // A waiter on the interface thread may wait for the child's id.
  FChildId.store(Child->ProcessId(), std::memory_order_release);
  platform::MainThreadQueue::Instance().Wake();
  CallOnStarted();
  try {
    Poll(*Child);
    FSplitter.Finish();
  } catch (...) {
    FFailed = true;  // its child does not outlive a failed run
    throw;
  }
  // Known before IsRunning turns false; the child itself is reaped only afterwards.
  RecordEnd(Child->Ended());
}

void TRunnerThread::Release(platform::ChildRun& Child) {
  // The child is still unreaped, so its group's id is still reserved: a stop that came
  // while the run was running, even as the child ended, takes what it left behind.
  if (Stopping()) Child.KillTree();
  if (Stopping() || Child.HasEnded()) {
    const platform::ChildEnd End = Child.Reap();
    if (!FOutcome.ExitCode()) RecordEnd(End);
  } else {
    // A time-out leaves the child running: the reaper drains its output and reaps it.
    Child.Abandon();
  }
}

void TRunnerThread::RecordEnd(const std::optional<platform::ChildEnd>& End) {
  if (End) {
    FOutcome.SetExitCode(End->ExitCode(), End->Signal);
  } else {
    FOutcome.SetExitCode(std::nullopt);
  }
}

void TRunnerThread::Poll(platform::ChildRun& Child) {
  while (true) {
    FTimer.AdvanceTo(TProcessTimer::Clock::now());
    // Sampled before the read: the cycle that sees the end has taken in all output.
    const bool Ended = Child.HasEnded();
    ReadWaiting(Child);
    if (Stopping()) Child.KillTree();
    if (Ended || TimedOut()) return;
    Child.Wait(FWake, NextTickTimeout());
  }
}

// Once a line: inline, so that the splitter's loop keeps its pace.
inline void TRunnerThread::TSplitSink::LineEnded() {
  Worker.FTimer.ResetTimeAfterLastOutput();
}

inline void TRunnerThread::TSplitSink::AddLine(std::string_view Line) {
  Worker.FLines.Append(Line);
}

// Once a line too: inline, leaving one call (the handler's) per line.
inline void TRunnerThread::CallOnNewLine(const std::string& Text, TOutputType Type) {
  try {
    FSettings.OnNewLine(FRunner, Text, Type);
  } catch (const std::exception& Error) {
    HandlerFailed(Error.what());
  } catch (...) {
    HandlerFailed("unknown exception from OnNewLine");
  }
}

inline void TRunnerThread::TSplitSink::Deliver(const std::string& Text, TOutputType Type) {
  Worker.CallOnNewLine(Text, Type);
}

// The one read cycle: whatever waits in the pipe, in one read, to the splitter.
// The read lands in the child run's own buffer, which stays in the cache from read to
// read, and the splitter copies each line from there into Lines. Reading straight into
// Lines' blocks instead, to save that copy, was measured slower: the system's copy into
// memory that is out of the cache costs more than the per-line copy it saves (on a 200 MB
// flood the worker took 0.10 to 0.12 s with no per-line copy at all, 0.09 to 0.10 s with the
// blocks prefetched before each read, against 0.077 s as it is).
void TRunnerThread::ReadWaiting(platform::ChildRun& Child) {
  const std::string_view Bytes = Child.Read();
  if (Bytes.empty()) return;
  const int LinesBefore = FLines.Count();
  FSplitter.Feed(Bytes.data(), Bytes.size());
  // Whoever waits for an answer in Lines looks again.
  if (FLines.Count() != LinesBefore) platform::MainThreadQueue::Instance().Wake();
}

void TRunnerThread::CallOnStarted() {
  if (!FSettings.OnStarted) return;
  try {
    FSettings.OnStarted(FRunner);
  } catch (const std::exception& Error) {
    HandlerFailed(Error.what());
  } catch (...) {
    HandlerFailed("unknown exception from OnStarted");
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

int TRunnerThread::NextTickTimeout() const {
  if (FSettings.MaxTimeAfterBeginning < 1 && FSettings.MaxTimeAfterLastOutput < 1) return -1;
  const auto Left = FTimer.NextTickAt() - TProcessTimer::Clock::now();
  // Rounded up: waking a little late is harmless, waking early would spin.
  return static_cast<int>(
      std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(Left).count()));
}

}  // namespace marlovent
