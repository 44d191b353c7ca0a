#include "convert/Workflow.h"

#include "convert/DurationProbe.h"
#include "convert/FileQueue.h"
#include "convert/Reckoning.h"
#include "convert/RunVerdict.h"
#include "convert/Tools.h"
#include "platform/MainThreadQueue.h"

namespace marlovent {

TWorkflow::TWorkflow(TWorkflowView& View, TWaitFunction Wait, const std::string& AppDir)
    : CommandRunner1(std::make_unique<TCommandRunner>()),
      CommandRunner2(std::make_unique<TCommandRunner>()),
      FView(View),
      FWait(std::move(Wait)),
      FAppDir(AppDir) {
  CommandRunner1->OnNewLine = [this](TCommandRunner& Sender, const std::string& NewLine,
                                     TOutputType OutputType) {
    CommandRunner1NewLine(Sender, NewLine, OutputType);
  };
  // The guard learns the encoder's process on the worker, the moment it runs: the program may
  // be killed before the interface thread would get to it.
  CommandRunner1->OnStarted = [this](TCommandRunner& Sender) {
    if (const auto Encoder = Sender.ChildProcessId()) FLeftoverGuard.Running(*Encoder);
  };
  CommandRunner1->OnTerminated = [this](TCommandRunner& Sender) {
    CommandRunner1Terminated(Sender);
  };
  CommandRunner2->OnTerminated = [this](TCommandRunner& Sender) {
    CommandRunner2Terminated(Sender);
  };
}

TWorkflow::~TWorkflow() {
  CommandRunner1.reset();
  CommandRunner2.reset();
}

void TWorkflow::StartGuard(const std::string& GuardPath) {
  FLeftoverGuard = TLeftoverGuard(GuardPath);
}

std::int32_t TWorkflow::GetVideoDuration(const std::string& FileName) {
  FStopped = false;
  const TLengthProbes Probes = LengthProbesFor(FAppDir, FileName);
  if (!Probes.Missing.empty()) {
    FView.InfoChanged(Probes.Missing);
    return 0;
  }
  // The player first; where it gives no length (a source without sound, an answer that is no
  // number), ffprobe.
  for (const TLengthProbe& Probe : Probes.InTurn) {
    // Stop ended the run: no further probe.
    if (FStopped) break;
    if (const std::optional<std::int32_t> Length = MeasureWith(Probe)) return *Length;
  }
  return 0;
}

std::optional<std::int32_t> TWorkflow::MeasureWith(const TLengthProbe& Probe) {
  CommandRunner2->CommandLine = Probe.CommandLine;
  FProbeFinished = false;
  CommandRunner2->Execute();
  const auto Deadline = TWaitClock::now() + ProbeBound;
  // The output is searched again whenever lines arrive; the run's end or the answer ends the
  // wait.
  int Searched = -1;
  FWait(
      [&] {
        if (FProbeFinished) return true;
        const int Count = CommandRunner2->Lines.Count();
        if (Count == Searched) return false;
        Searched = Count;
        return FindLengthAnswer(CommandRunner2->Lines.Text(), Probe.AnswerKey).has_value();
      },
      Deadline);
  CommandRunner2->Stop();
  // The last unfinished line is in Lines only now.
  return LengthIn(CommandRunner2->Lines.Text(), Probe.AnswerKey);
}

TWorkflow::TBatchSummary TWorkflow::ConvertAll(TFileList& Queue, const std::string& Folder,
                                               const TEncoderSettings& Settings,
                                               bool OnlyUnfinished) {
  FQueue = &Queue;
  FFolder = Folder;
  FSettings = Settings;
  FStopped = false;
  FStopAfterCurrent = false;
  FBatchOutputs = TBatchOutputs();
  const int Count = static_cast<int>(Queue.size());
  FToConvert.assign(Queue.size(), true);
  FConverted.assign(Queue.size(), false);
  if (OnlyUnfinished)
    for (int Index = 0; Index < Count; ++Index)
      FToConvert[Index] = Queue[Index]->Status != StatusDone;
  FBatchStart = FLastReckoning = TWaitClock::now();
  struct TLetGo {
    TWorkflow& Workflow;
    ~TLetGo() {
      Workflow.FQueue = nullptr;
      Workflow.FRunning = -1;
    }
  } LetGo{*this};
  TBatchSummary Summary;
  for (int Index = 0; Index < Count && !FStopped && !FStopAfterCurrent; ++Index) {
    if (!FToConvert[Index]) continue;
    FView.InfoChanged("正在转换 " + Entry(Index).FileName);
    ConvertVideo(Index);
    FView.EntryChanged(Index);
    const std::string& Status = Entry(Index).Status;
    if (Status == StatusDone) ++Summary.Done;
    if (Status == StatusFailed) ++Summary.Failed;
  }
  bool Left = false;
  for (int Index = 0; Index < Count; ++Index) Left = Left || FToConvert[Index];
  // A stop at once ends the batch as stopped also on its last entry; a stop after the current
  // file only when entries were left.
  Summary.Stopped = FStopped || (FStopAfterCurrent && Left);
  FView.ProgressTextChanged({});
  return Summary;
}

bool TWorkflow::WillConvert(int Index) const {
  return Converting() && Index >= 0 && static_cast<std::size_t>(Index) < FToConvert.size() &&
         FToConvert[static_cast<std::size_t>(Index)] && Index != FRunning;
}

void TWorkflow::StopNow() {
  FStopped = true;
  if (FRunning >= 0) StopEntry(FRunning);
}

void TWorkflow::StopAfterCurrent() {
  FStopAfterCurrent = true;
}

void TWorkflow::StopEntry(int Index) {
  if (Index < 0 || Index != FRunning) return;
  FEntryStopped = true;
  CommandRunner1->Stop();
  CommandRunner2->Stop();
}

void TWorkflow::Skip(int Index) {
  if (!WillConvert(Index)) return;
  FToConvert[static_cast<std::size_t>(Index)] = false;
  Entry(Index).Status = StatusSkipped;
  FView.EntryChanged(Index);
}

TFileInfo& TWorkflow::Entry(int Index) {
  if (!FQueue) throw ListIndexError(Index);
  return EntryAt(*FQueue, Index);
}

void TWorkflow::ConvertVideo(int Index) {
  const std::string Source = Entry(Index).FileName;
  FRunning = Index;
  FEntryStopped = false;
  FEntryStart = TWaitClock::now();
  FPercent = PercentOf(0, Entry(Index).Duration);
  Entry(Index).Status = ConvertingStatus(FPercent);
  FView.EntryChanged(Index);
  ShowProgressText(0, true);
  const std::string Usual = OutputPath(FFolder, Source);
  // Checked against the queue and the folder just before the run: either may have changed.
  const std::string Output = FBatchOutputs.PathFor(FFolder, Source, QueueSources());
  const TEncoderTool Encoder = FindEncoder(FAppDir);
  std::optional<std::string> Failure;
  if (!Encoder.Missing.empty()) {
    Failure = Encoder.Missing;
  } else {
    TRunOutput Run = TRunOutput::Plan(Output);
    // The guard hears of the aside name before the earlier file moves there.
    FLeftoverGuard.Watching(Run);
    if (!Run.Aside().empty() && !Run.MoveAside()) FLeftoverGuard.Watching(Run);
    FRunningOutput = Run;
    // However this run ends here, its output is dealt with: a run that does not reach its
    // verdict (an exception) counts as failed.
    struct TSettle {
      TWorkflow& Workflow;
      const TRunOutput& Run;
      bool Done = false;
      ~TSettle() {
        Workflow.FRunningOutput.reset();
        if (Done) return;
        Run.Undo();
        Workflow.FLeftoverGuard.Settled();
      }
    } Settle{*this, Run};
    RunEncoder(Index, Encoder.Path, Output);
    Failure = EncoderRunFailure();
    if (!Failure && !FEntryStopped) Failure = OutputFault(Run, Source);
    if (FEntryStopped) Failure = Failure.value_or("");
    Settle.Done = true;
    // A failed run, also one that Stop ended, leaves nothing that looks like a result, and the
    // earlier file is back in place. A good one replaces the earlier file for good, once the
    // guard no longer would put it back.
    if (Failure) {
      Run.Undo();
      FLeftoverGuard.Settled();
    } else {
      FLeftoverGuard.Settled();
      Run.Keep();
      FBatchOutputs.Written(Output, Source);
    }
  }
  // Fetched again: nothing may change the queue during the run, but a record is never
  // reached through a reference that the wait could have outlived.
  TFileInfo& Converted = Entry(Index);
  Converted.Status = FEntryStopped ? StatusStopped : Failure ? StatusFailed : StatusDone;
  Converted.FailReason = FEntryStopped ? std::string() : Failure.value_or("");
  Converted.WrittenTo = !Failure && Output != Usual ? Output : std::string();
  Converted.Took =
      std::chrono::duration_cast<std::chrono::seconds>(TWaitClock::now() - FEntryStart);
  if (Encoder.Missing.empty()) Converted.EncoderLog = EncoderLog();
  FToConvert[static_cast<std::size_t>(Index)] = false;
  FConverted[static_cast<std::size_t>(Index)] = true;
  FRunning = -1;
}

std::string TWorkflow::EncoderLog() const {
  // Enough to see why a run failed; a long run's status lines would fill memory.
  constexpr std::size_t KeptLines = 500;
  const std::vector<std::string> Lines = CommandRunner1->Lines.Snapshot();
  std::string Log = CommandRunner1->CommandLine + "\n";
  const std::size_t First = Lines.size() > KeptLines ? Lines.size() - KeptLines : 0;
  for (std::size_t Line = First; Line < Lines.size(); ++Line) Log += Lines[Line] + "\n";
  return Log;
}

void TWorkflow::RunningAt(std::int32_t Position) {
  if (FRunning < 0) return;
  const std::optional<int> Percent = PercentOf(Position, Entry(FRunning).Duration);
  const bool Changed = Percent != FPercent;
  if (Changed) {
    FPercent = Percent;
    Entry(FRunning).Status = ConvertingStatus(Percent);
    FView.EntryChanged(FRunning);
  }
  ShowProgressText(Position, Changed);
}

void TWorkflow::ShowProgressText(std::int32_t Position, bool Now) {
  const auto Time = TWaitClock::now();
  // The time left changes at most once a second; the percent whenever it changes.
  if (!Now && Time - FLastReckoning < std::chrono::seconds(1)) return;
  FLastReckoning = Time;
  std::vector<TReckonedEntry> Entries;
  for (std::size_t Index = 0; Index < FToConvert.size(); ++Index) {
    if (!FToConvert[Index] && !FConverted[Index]) continue;  // not in this batch, or skipped
    const std::int32_t Length = (*FQueue)[Index]->Duration;
    const bool Running = static_cast<int>(Index) == FRunning;
    Entries.push_back({Length, Running ? Position : 0, FConverted[Index]});
  }
  const auto Elapsed = std::chrono::duration_cast<std::chrono::seconds>(Time - FBatchStart);
  const std::string Text = ProgressText(FPercent, TimeLeft(Elapsed, BatchShareDone(Entries)));
  if (Text == FProgressText) return;
  FProgressText = Text;
  FView.ProgressTextChanged(Text);
}

void TWorkflow::RunEncoder(int Index, const std::string& EncoderPath, const std::string& Output) {
  const TFileInfo& FileInfo = Entry(Index);
  FView.ProgressRangeChanged(FileInfo.Duration);
  CommandRunner1->CommandLine =
      EncoderCommandLine(EncoderPath, FileInfo.FileName, FSettings, true, Output);
  // No worker runs between two runs, so the reader is the interface thread's here.
  FProgress.Reset();
  FLastPosition = -1;
  CommandRunner1->Execute();
  FWait([this] { return !CommandRunner1->IsRunning(); }, std::nullopt);
  CommandRunner1->Stop();
}

std::vector<std::string> TWorkflow::QueueSources() const {
  std::vector<std::string> Sources;
  if (!FQueue) return Sources;
  Sources.reserve(FQueue->size());
  for (const auto& Queued : *FQueue) Sources.push_back(Queued->FileName);
  return Sources;
}

std::optional<std::string> TWorkflow::OutputFault(const TRunOutput& Output,
                                                  const std::string& Source) {
  if (auto Fault = OutputFileFault(Output.Path(), Output.Written())) return Fault;
  const std::string Prober = FindProber(FAppDir);
  if (Prober.empty()) return std::nullopt;
  // A check that cannot finish leaves the checks above to decide.
  const std::optional<TStreamsAnswer> Made = ProbeStreams(Prober, Output.Path());
  if (!Made) return std::nullopt;
  std::optional<bool> SourceHasVideo;
  if (Made->Streams && !Made->Streams->Video) {
    const std::optional<TStreamsAnswer> Original = ProbeStreams(Prober, Source);
    if (Original && Original->Streams) SourceHasVideo = Original->Streams->Video;
  }
  return OutputStreamsFault(Made->Streams, Made->Reason, SourceHasVideo);
}

std::optional<TWorkflow::TStreamsAnswer> TWorkflow::ProbeStreams(const std::string& Prober,
                                                                 const std::string& File) {
  // No probe runs during a batch (adding is off), so the probe's runner is free.
  CommandRunner2->CommandLine = StreamsCommandLine(Prober, File);
  CommandRunner2->Execute();
  const bool Ended =
      FWait([this] { return !CommandRunner2->IsRunning(); }, TWaitClock::now() + ProbeBound);
  CommandRunner2->Stop();
  if (!Ended || FStopped || !CommandRunner2->RunError().empty() || CommandRunner2->ExitSignal())
    return std::nullopt;
  const std::vector<std::string> Lines = CommandRunner2->Lines.Snapshot();
  TStreamsAnswer Answer{ParseStreams(Lines, CommandRunner2->ExitCode()), {}};
  for (auto Line = Lines.rbegin(); Line != Lines.rend() && Answer.Reason.empty(); ++Line)
    if (Line->find_first_not_of(" \t\r") != std::string::npos) Answer.Reason = *Line;
  return Answer;
}

std::optional<std::string> TWorkflow::EncoderRunFailure() const {
  return RunFailure(CommandRunner1->ExitCode(), CommandRunner1->ExitSignal(),
                    CommandRunner1->RunError(), CommandRunner1->Lines.Snapshot());
}

void TWorkflow::StopProbe() {
  FStopped = true;
  CommandRunner2->Stop();
}

void TWorkflow::Stop() {
  FStopped = true;
  if (FRunning >= 0) FEntryStopped = true;
  CommandRunner1->Stop();
  CommandRunner2->Stop();
  // The batch deals with a stopped run's output once the wait below Stop ends, but the
  // session's end may end the program as soon as the request that called Stop returns.
  if (FRunningOutput && EncoderRunFailure()) FRunningOutput->Undo();
}

void TWorkflow::CommandRunner1NewLine(TCommandRunner& /*Sender*/, const std::string& NewLine,
                                      TOutputType /*OutputType*/) {
  const std::optional<std::int32_t> Position = FProgress.Read(NewLine);
  // The same pair comes again when its line is complete; it would set the same position.
  if (!Position || *Position == FLastPosition) return;
  FLastPosition = *Position;
  platform::MainThreadQueue::Instance().Synchronize([this, Seconds = *Position] {
    FView.ProgressChanged(Seconds);
    RunningAt(Seconds);
  });
}

void TWorkflow::CommandRunner1Terminated(TCommandRunner& /*Sender*/) {
  platform::MainThreadQueue::Instance().Synchronize([this] { FView.ProgressChanged(0); });
}

void TWorkflow::CommandRunner2Terminated(TCommandRunner& /*Sender*/) {
  FProbeFinished = true;
}

}  // namespace marlovent
