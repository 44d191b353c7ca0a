// TWorkflow: the conversion workflow without the window. It measures a source's length when the
// source is added (GetVideoDuration, with the player on CommandRunner2), converts one entry of
// the queue (ConvertVideo, with the encoder on CommandRunner1) and the whole queue in order
// (ConvertAll), and deals with every run's output: the batch's output names, the earlier file
// moved aside and put back, the check of an output after the encoder exited with 0, the
// removal of what a failed or stopped run wrote, and the leftover guard that does the same when
// the program is killed.
//
// The window owns the workflow and the queue (TFileList), which it hands to ConvertAll for the
// batch and keeps alive until ConvertAll returns. The workflow owns both runners and the guard.
// It tells the window what changed through TWorkflowView and waits through the window's wait
// function, so the window stays live while a child runs; Stop, called from inside such a wait
// (a close, an end request), ends the running child and the batch with it.
// Threads: everything on the interface thread, but the runner handlers (CommandRunner1NewLine,
// CommandRunner1Terminated, CommandRunner2Terminated), which the runners call on their workers
// and which reach the view only through MainThreadQueue::Synchronize.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/BatchOutputs.h"
#include "convert/EncoderCommand.h"
#include "convert/FileInfo.h"
#include "convert/LeftoverGuard.h"
#include "convert/OutputCheck.h"
#include "convert/Progress.h"
#include "convert/RunOutput.h"
#include "convert/Tools.h"
#include "convert/WorkflowView.h"
#include "runner/CommandRunner.h"

namespace marlovent {

class TWorkflow {
 public:
  // AppDir: the program's folder, where the tools are looked for first; the caller's string,
  // read at each use.
  TWorkflow(TWorkflowView& View, TWaitFunction Wait, const std::string& AppDir);
  ~TWorkflow();  // the runners stop first, while the view they report to still exists
  TWorkflow(const TWorkflow&) = delete;
  TWorkflow& operator=(const TWorkflow&) = delete;

  std::unique_ptr<TCommandRunner> CommandRunner1;  // the encoder
  std::unique_ptr<TCommandRunner> CommandRunner2;  // the duration probe, and ffprobe's checks
  std::atomic<bool> FProbeFinished = false;        // set when the probe's run has ended
  // How long each run of the probe (the player, ffprobe) and each check of an output waits at
  // most for its answer or its end.
  std::chrono::milliseconds ProbeBound = std::chrono::seconds(50);

  // Starts the leftover guard program found at GuardPath (inactive when it cannot).
  void StartGuard(const std::string& GuardPath);

  // The length of FileName in whole seconds as the player reports it, else as ffprobe does; 0
  // when neither gives one. Waits ProbeBound at most for each.
  std::int32_t GetVideoDuration(const std::string& FileName);

  // How a batch ended.
  struct TBatchSummary {
    int Done = 0, Failed = 0;
    bool Stopped = false;  // stopped at once (also on its last entry), or after the current
                           // file with entries left
  };
  // Converts the entries of Queue in order into Folder with Settings: every entry, or only those
  // that are not done yet (OnlyUnfinished). Each entry reads "转换中" and its percent while it
  // runs, and its status, reason, output name, time and encoder output are set after its run.
  // Returns when the last entry has run or a stop request ended the batch. The queue must
  // outlive the call; nothing else may change it meanwhile.
  TBatchSummary ConvertAll(TFileList& Queue, const std::string& Folder,
                           const TEncoderSettings& Settings, bool OnlyUnfinished = false);
  // Converts the entry at Index of the batch's queue: its output name, its run, the check of its
  // output and what becomes of it. Only inside ConvertAll.
  void ConvertVideo(int Index);
  bool Converting() const { return FQueue != nullptr; }
  // The entry whose encoder runs now; -1 for none.
  int RunningIndex() const { return FRunning; }
  // Whether the batch is still to convert the entry at Index.
  bool WillConvert(int Index) const;

  // The stop requests of a running batch, made from inside its wait. StopNow ends the running
  // entry at once ("已停止", its output dealt with as a failed run's) and the batch with it;
  // StopAfterCurrent lets the running entry end, then ends the batch; StopEntry ends the
  // running entry Index as StopNow does, and the batch goes on; Skip passes over an entry the
  // batch has yet to convert ("已跳过").
  void StopNow();
  void StopAfterCurrent();
  bool StoppingAfterCurrent() const { return FStopAfterCurrent; }
  void StopEntry(int Index);
  void Skip(int Index);

  // Stops a probe in progress ("清空" during an add): GetVideoDuration returns 0 at once.
  void StopProbe();

  // Stops the running child (either runner) at once and deals with a stopped encoder run's
  // output; a running batch ends at that entry. For a close and an end request, from inside a
  // wait; the output is dealt with before Stop returns, since the program may end right after.
  void Stop();

  void CommandRunner1NewLine(TCommandRunner& Sender, const std::string& NewLine,
                             TOutputType OutputType);
  void CommandRunner1Terminated(TCommandRunner& Sender);
  void CommandRunner2Terminated(TCommandRunner& Sender);

 private:
  // One run of a probe on CommandRunner2, bounded by ProbeBound: the length it gives, or
  // nothing.
  std::optional<std::int32_t> MeasureWith(const TLengthProbe& Probe);
  // Why the encoder's last run failed; nothing when it succeeded.
  std::optional<std::string> EncoderRunFailure() const;
  // Runs the encoder on the entry at Index into Output and waits for the run's end.
  void RunEncoder(int Index, const std::string& EncoderPath, const std::string& Output);
  // Why the output of a run that exited with 0 is no result; nothing when it is one.
  std::optional<std::string> OutputFault(const TRunOutput& Output, const std::string& Source);
  // What ffprobe tells of File's streams; nothing when it did not finish (stopped, hung, could
  // not start). Reason: ffprobe's last words.
  struct TStreamsAnswer {
    std::optional<TStreams> Streams;
    std::string Reason;
  };
  std::optional<TStreamsAnswer> ProbeStreams(const std::string& Prober, const std::string& File);
  // Every entry's source, for the batch's output names.
  std::vector<std::string> QueueSources() const;
  TFileInfo& Entry(int Index);
  // The encoder has reached Position in the running entry: its percent and the bar's text.
  void RunningAt(std::int32_t Position);
  // The running entry's command line and the last lines of its encoder's output.
  std::string EncoderLog() const;
  void ShowProgressText(std::int32_t Position, bool Now);

  TWorkflowView& FView;
  TWaitFunction FWait;
  const std::string& FAppDir;
  TLeftoverGuard FLeftoverGuard;   // removes a run's partial output if the program is killed
  bool FStopped = false;           // Stop or StopNow was called; the batch ends
  bool FStopAfterCurrent = false;  // the batch ends after the running entry
  bool FEntryStopped = false;      // the running entry was stopped
  int FRunning = -1;               // the entry whose encoder runs
  std::vector<bool> FToConvert;    // per entry: the batch is still to convert it
  std::vector<bool> FConverted;    // per entry: converted (or stopped) in this batch
  std::optional<int> FPercent;     // the running entry's percent as it reads now
  TWaitClock::time_point FBatchStart, FEntryStart, FLastReckoning;
  std::string FProgressText;
  // The batch: its queue (only inside ConvertAll), folder, settings and output names.
  TFileList* FQueue = nullptr;
  std::string FFolder;
  TEncoderSettings FSettings;
  TBatchOutputs FBatchOutputs;
  std::optional<TRunOutput> FRunningOutput;  // the output the encoder writes now
  TProgressReader FProgress;                 // the encoder's worker's while it runs
  std::int32_t FLastPosition = -1;           // likewise: the position it last set
};

}  // namespace marlovent
