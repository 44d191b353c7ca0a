// TRunnerThread: the worker thread that carries out one run of a TCommandRunner.
//
// It starts the command line as a child process (standard output and standard error into
// one pipe, standard input from a pipe that never delivers), cuts the output into lines,
// appends each complete line to the runner's Lines and hands every complete and every
// unfinished line to OnNewLine, and at the end switches the tick timer off, clears the
// runner's running state and calls OnTerminated. Each read takes everything waiting in the
// pipe and gives it to the line splitter (TLineSplitter), whose sink here is the timer,
// Lines and OnNewLine; the read cycle itself knows nothing of lines. The worker blocks
// until output, the child's end, a stop request or the next tick (only when a time-out is
// set); it never spins.
//
// Created by TCommandRunner::Execute with a snapshot of the runner's settings; the thread
// starts at once. Terminate may be called from any thread; the destructor (the runner's
// Stop) requests the stop and waits for the body to return, serving the interface
// thread's request queue while it waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/ChildRun.h"
#include "platform/WakeEvent.h"
#include "runner/CommandRunner.h"
#include "runner/LineSplitter.h"

namespace marlovent {

class TRunnerThread {
 public:
  struct TSettings {
    std::string CommandLine;
    std::int32_t MaxTimeAfterBeginning = 0;
    std::int32_t MaxTimeAfterLastOutput = 0;
    TNewLineEvent OnNewLine;
    TNotifyEvent OnTerminated;
    std::int32_t Priority = 32;  // kept for the record; children run at normal priority
    TNotifyEvent OnStarted;
  };

  // Running: the runner's running state, which the worker clears once the run has ended.
  TRunnerThread(TCommandRunner& Runner, TStringList& Lines, TProcessTimer& Timer,
                std::atomic<bool>& Running, TRunOutcome& Outcome, TSettings Settings);
  ~TRunnerThread();
  TRunnerThread(const TRunnerThread&) = delete;
  TRunnerThread& operator=(const TRunnerThread&) = delete;

  void Terminate();
  // Sequentially consistent, like the runner's running state: a stop requested while
  // IsRunning still answered true is seen by the worker after it cleared that state.
  bool Terminated() const { return FTerminated.load(); }
  // True once the body has returned from OnTerminated.
  bool Finished() const { return FFinished.load(std::memory_order_acquire); }
  void WaitFor();
  // The process id of the run's child once it has started; 0 before.
  unsigned long ChildId() const { return FChildId.load(std::memory_order_acquire); }
  // The worker whose body runs on the calling thread; null on any other thread.
  static TRunnerThread* Current();
  std::thread::id Id() const { return FThread.get_id(); }
  const TCommandRunner& Runner() const { return FRunner; }

 private:
  void Execute();
  void Run(std::optional<platform::ChildRun>& Child);
  void Release(platform::ChildRun& Child);
  void RecordEnd(const std::optional<platform::ChildEnd>& End);
  void Poll(platform::ChildRun& Child);
  void ReadWaiting(platform::ChildRun& Child);
  void CallOnNewLine(const std::string& Text, TOutputType Type);
  void CallOnStarted();
  void HandlerFailed(const char* Message);
  bool Stopping() const { return Terminated() || FFailed; }
  bool TimedOut() const;
  // Milliseconds to the next tick when a time-out is set; -1 (no limit) otherwise.
  int NextTickTimeout() const;

  // Where the splitter's lines go: the timer, Lines and OnNewLine.
  struct TSplitSink {
    TRunnerThread& Worker;
    bool Stopping() const { return Worker.Stopping(); }
    // OnNewLine is assigned and no handler has failed.
    bool WantsDeliveries() const {
      return static_cast<bool>(Worker.FSettings.OnNewLine) && !Worker.FFailed;
    }
    void LineEnded();
    void AddLine(std::string_view Line);
    void Deliver(const std::string& Text, TOutputType Type);
  };

  TCommandRunner& FRunner;
  TStringList& FLines;
  TProcessTimer& FTimer;
  std::atomic<bool>& FRunning;
  TRunOutcome& FOutcome;
  const TSettings FSettings;

  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<unsigned long> FChildId{0};
  platform::WakeEvent FWake;

  // The body's own state.
  TSplitSink FSink{*this};
  TLineSplitter<TSplitSink> FSplitter{FSink};
  bool FFailed = false;  // a handler threw, or the run itself failed: the run ends as if stopped

  std::thread FThread;  // last: the body starts once everything above is stored
};

}  // namespace marlovent
