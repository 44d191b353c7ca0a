#include "ui/Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <chrono>

#include "convert/DirChain.h"
#include "convert/DurationProbe.h"
#include "convert/FileQueue.h"
#include "convert/RunVerdict.h"
#include "convert/Tools.h"
#include "platform/FileSystem.h"
#include "platform/MainThreadQueue.h"
#include "platform/Paths.h"
#include "qt/Application.h"
#include "qt/Dialogs.h"
#include "qt/Label.h"
#include "qt/ProgressBar.h"
#include "qt/Text.h"
#include "qt/VirtualListView.h"
#include "ui/Version.h"

namespace marlovent {

// The title names the major and minor version, the caption the full one.
#define MARLOVENT_CONTACT "  e-mail:marlovent@example.com"
const char* const ApplicationTitle = "Marlovent " MARLOVENT_TITLE_VERSION MARLOVENT_CONTACT;
const char* const WindowCaption = "Marlovent " MARLOVENT_VERSION MARLOVENT_CONTACT;
#undef MARLOVENT_CONTACT

namespace {

const char* const BannerPage = "qrc:/banner.html";
const char* const OpenFilter = "RM Files|*.RM;*.RMVB";
const char* const SkinFolder = ":/skins";
constexpr int StartSkin = 2;

}  // namespace

bool IsRealMediaName(const std::string& FileName) {
  const QString Name = platform::PathToQt(FileName);
  return Name.endsWith(QStringLiteral(".rm"), Qt::CaseInsensitive) ||
         Name.endsWith(QStringLiteral(".rmvb"), Qt::CaseInsensitive);
}

std::string AppDirOf(const std::string& ExeName) {
  return ExeName.substr(0, platform::FileNameStart(ExeName));
}

TFrmMain::TFrmMain(platform::TApplication& App)
    : SkinStore1(platform::TSkinStore::FromResources(SkinFolder)), SkinData1(*this), FApp(App) {
  BuildLayout();
  Connect(btnAdd, &TFrmMain::btnAddClick);
  Connect(btnDelete, &TFrmMain::btnDeleteClick);
  Connect(btnClear, &TFrmMain::btnClearClick);
  Connect(btnMoveToUp, &TFrmMain::btnMoveToUpClick);
  Connect(btnMoveToDown, &TFrmMain::btnMoveToDownClick);
  Connect(btnConvert, &TFrmMain::btnConvertClick);
  Connect(Button8, &TFrmMain::Button8Click);
  setAcceptDrops(true);
}

// The runners go first, while the controls their handlers touch still exist.
TFrmMain::~TFrmMain() {
  CommandRunner1.reset();
  CommandRunner2.reset();
}

void TFrmMain::Connect(QPushButton* Button, void (TFrmMain::*Handler)()) {
  QObject::connect(Button, &QPushButton::clicked, this,
                   [this, Handler] { FApp.Guard([this, Handler] { (this->*Handler)(); }); });
}

void TFrmMain::FormCreate() {
  CommandRunner1 = std::make_unique<TCommandRunner>();
  CommandRunner2 = std::make_unique<TCommandRunner>();
  CommandRunner1->OnNewLine = [this](TCommandRunner& Sender, const std::string& NewLine,
                                     TOutputType OutputType) {
    CommandRunner1NewLine(Sender, NewLine, OutputType);
  };
  CommandRunner1->OnTerminated = [this](TCommandRunner& Sender) {
    CommandRunner1Terminated(Sender);
  };
  CommandRunner2->OnTerminated = [this](TCommandRunner& Sender) {
    CommandRunner2Terminated(Sender);
  };

  WebBrowser1->setSource(QUrl(QString::fromLatin1(BannerPage)));
  SkinData1.LoadFromCollection(SkinStore1, StartSkin);
  SkinData1.SetActive(true);
  FAppDir = AppDirOf(platform::TApplication::ExeName());
  FLeftoverGuard = TLeftoverGuard(FAppDir + platform::ExecutableName(LeftoverGuardName));
  FFileList = std::make_unique<TFileList>();

  cmbVideoKbps->setCurrentIndex(2);
  cmbVideoFrame->setCurrentIndex(1);
  cmbVideoSize->setCurrentIndex(2);
  cmbAudioKbps->setCurrentIndex(7);
  cmbAudioSample->setCurrentIndex(0);
  cmbAudioTrack->setCurrentIndex(0);
}

void TFrmMain::FormClose(TCloseAction& Action) {
  if (IsBusy()) {
    // The add or the batch still holds the queue: stop its child, and close once it has
    // let go (Release).
    Action = TCloseAction::caNone;
    if (FConverting && !FCloseRequested && !FCloseConfirmed &&
        !FApp.Dialogs().AskYesNo(this, "正在转换，确定要退出吗？"))
      return;
    FCloseRequested = true;
    StopRuns();
    // The batch removes a stopped run's output once the wait below this handler ends, but
    // the session's end may end the program as soon as this request returns.
    if (FRunningOutput && EncoderRunFailure()) FRunningOutput->RemoveIfTouched();
    return;
  }
  if (!FFileList) return;
  ClearFileList();
  FFileList.reset();
}

void TFrmMain::EndOnRequest() {
  FCloseConfirmed = true;
  // A modal dialog holds a loop of its own; it closes as if cancelled, and the handler
  // that opened it sees the close coming.
  for (int Open = 0; Open < 16; ++Open) {
    auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!Dialog) break;
    Dialog->reject();
  }
  close();
}

void TFrmMain::closeEvent(QCloseEvent* Event) {
  TCloseAction Action = TCloseAction::caHide;
  bool Handled = false;
  FApp.Guard([&] {
    FormClose(Action);
    Handled = true;
  });
  if (Handled && Action != TCloseAction::caNone && Action != TCloseAction::caMinimize) {
    Event->accept();
  } else {
    Event->ignore();
  }
}

void TFrmMain::Button8Click() {
  const std::string Folder = ChooseFolder(FApp.Dialogs(), this, "请选择文件", "");
  if (!Folder.empty()) edtSaveDir->setText(platform::PathToQt(Folder));
}

namespace {

// The dropped files the queue takes: local .rm and .rmvb files, in any letter case.
std::vector<std::string> DroppedSources(const QMimeData* Data) {
  std::vector<std::string> Sources;
  if (!Data || !Data->hasUrls()) return Sources;
  for (const QUrl& Url : Data->urls()) {
    if (!Url.isLocalFile()) continue;
    const QString Path = Url.toLocalFile();
    std::string Source = platform::PathFromQt(Path);
    if (IsRealMediaName(Source) && !QFileInfo(Path).isDir()) Sources.push_back(std::move(Source));
  }
  return Sources;
}

}  // namespace

void TFrmMain::dragEnterEvent(QDragEnterEvent* Event) {
  if (!FConverting && !DroppedSources(Event->mimeData()).empty()) Event->acceptProposedAction();
}

void TFrmMain::dropEvent(QDropEvent* Event) {
  if (FConverting) return;
  std::vector<std::string> Sources = DroppedSources(Event->mimeData());
  if (Sources.empty()) return;
  Event->acceptProposedAction();
  // Measured after the drop has been answered, so the dragging program need not wait.
  AddFilesSoon(std::move(Sources));
}

void TFrmMain::AddFilesSoon(std::vector<std::string> FileNames) {
  QMetaObject::invokeMethod(
      this,
      [this, FileNames = std::move(FileNames)] {
        if (!FConverting && !FCloseRequested) FApp.Guard([&] { AddFiles(FileNames); });
      },
      Qt::QueuedConnection);
}

std::string ChooseFolder(platform::TDialogs& Dialogs, QWidget* Owner, const std::string& Title,
                         const std::string& Root) {
  std::optional<std::string> Chosen;
  try {
    Chosen = Dialogs.BrowseForFolder(Owner, Title, Root);
  } catch (...) {
    // A failing dialog counts as no choice.
    return {};
  }
  if (!Chosen || Chosen->empty()) return {};
  std::string Folder = *Chosen;
  if (!platform::IsPathSeparator(Folder.back())) Folder += platform::PathSeparator;
  return Folder;
}

void TFrmMain::btnAddClick() {
  const std::optional<std::string> Chosen = FApp.Dialogs().OpenFile(this, OpenFilter);
  if (!Chosen || Chosen->empty() || FCloseConfirmed || !FFileList) return;
  AddFiles({*Chosen});
}

void TFrmMain::AddFiles(const std::vector<std::string>& FileNames) {
  FPendingAdds.insert(FPendingAdds.end(), FileNames.begin(), FileNames.end());
  // A call from inside a running add (a drop while a file is measured) only queues.
  if (FAdding) return;
  FAdding = true;
  ++FBusy;
  btnAdd->setEnabled(false);
  while (!FPendingAdds.empty() && !FCloseRequested) {
    const std::string FileName = FPendingAdds.front();
    FPendingAdds.pop_front();
    // A file that cannot be added is reported, and the next one is measured all the same.
    FApp.Guard([&] { AddFile(FileName); });
  }
  FPendingAdds.clear();
  btnAdd->setEnabled(true);
  FAdding = false;
  Release();
}

void TFrmMain::AddFile(const std::string& FileName) {
  ProgressBar1->setValue(0);
  lblInfo->setText(platform::ToQt(StatusReady));
  const std::int32_t Duration = GetVideoDuration(FileName);
  // The window is closing: the queue is about to go.
  if (FCloseRequested || !FFileList) return;
  auto Entry = std::make_unique<TFileInfo>();
  Entry->Duration = Duration;
  Entry->Status = StatusReady;
  Entry->FileName = FileName;
  FFileList->push_back(std::move(Entry));
  lvwFiles->SetItemCount(static_cast<int>(FFileList->size()));
}

void TFrmMain::btnDeleteClick() {
  const int Selected = lvwFiles->ItemIndex();
  if (!FFileList || lvwFiles->ItemCount() == 0 || Selected < 0) return;
  DeleteEntry(*FFileList, Selected);
  lvwFiles->SetItemCount(static_cast<int>(FFileList->size()));
  lvwFiles->Refresh();
}

void TFrmMain::btnClearClick() {
  ClearFileList();
  lvwFiles->SetItemCount(0);
  lvwFiles->Refresh();
}

void TFrmMain::btnMoveToUpClick() {
  const int Selected = lvwFiles->ItemIndex();
  if (!FFileList || lvwFiles->ItemCount() == 0 || Selected < 1) return;
  MoveEntry(*FFileList, Selected, Selected - 1);
  lvwFiles->Refresh();
}

void TFrmMain::btnMoveToDownClick() {
  const int Selected = lvwFiles->ItemIndex();
  if (!FFileList || lvwFiles->ItemCount() == 0 || Selected < 0 ||
      Selected >= lvwFiles->ItemCount() - 1)
    return;
  MoveEntry(*FFileList, Selected, Selected + 1);
  lvwFiles->Refresh();
}

void TFrmMain::lvwFilesData(platform::TListItem& Item) {
  if (!FFileList || Item.Index < 0 || static_cast<std::size_t>(Item.Index) >= FFileList->size())
    return;
  const TFileInfo& Entry = *(*FFileList)[static_cast<std::size_t>(Item.Index)];
  Item.Caption = Entry.FileName;
  Item.SubItems.push_back(Entry.Status);
  Item.Hint = !Entry.FailReason.empty()  ? Entry.FailReason
              : !Entry.WrittenTo.empty() ? "输出文件：" + Entry.WrittenTo
                                         : std::string();
}

TFileInfo& TFrmMain::GetFileInfo(int Index) {
  if (!FFileList) throw ListIndexError(Index);
  return EntryAt(*FFileList, Index);
}

void TFrmMain::ClearFileList() {
  if (FFileList) FFileList->clear();
}

std::int32_t TFrmMain::GetVideoDuration(const std::string& FileName) {
  const TLengthProbes Probes = LengthProbesFor(FAppDir, FileName);
  if (!Probes.Missing.empty()) {
    lblInfo->setText(platform::ToQt(Probes.Missing));
    return 0;
  }
  // One run of a probe, bounded by ProbeBound: the length it gives, or nothing.
  const auto Measure = [&](const TLengthProbe& Probe) -> std::optional<std::int32_t> {
    CommandRunner2->CommandLine = Probe.CommandLine;
    FProbeFinished = false;
    CommandRunner2->Execute();
    const auto Deadline = platform::TApplication::TClock::now() + ProbeBound;
    // The output is searched again whenever lines arrive; the run's end or the answer ends
    // the wait.
    int Searched = -1;
    FApp.WaitUntil(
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
  };
  // The player first; where it gives no length (a source without sound, an answer that is
  // no number), ffprobe.
  for (const TLengthProbe& Probe : Probes.InTurn) {
    // A close stopped the run: no further probe.
    if (FCloseRequested) break;
    if (const std::optional<std::int32_t> Length = Measure(Probe)) return *Length;
  }
  return 0;
}

TEncoderSettings TFrmMain::CurrentSettings() const {
  TEncoderSettings Settings;
  Settings.VideoKbps = platform::FromQt(cmbVideoKbps->currentText());
  Settings.VideoFrame = platform::FromQt(cmbVideoFrame->currentText());
  Settings.VideoSize = platform::FromQt(cmbVideoSize->currentText());
  Settings.AudioSample = platform::FromQt(cmbAudioSample->currentText());
  Settings.AudioKbps = platform::FromQt(cmbAudioKbps->currentText());
  Settings.AudioTrackIndex = cmbAudioTrack->currentIndex();
  return Settings;
}

std::string TFrmMain::OutputFolder() const {
  return platform::PathFromQt(edtSaveDir->text());
}

void TFrmMain::ConvertVideo(TFileInfo& FileInfo, bool Overwrite) {
  RunEncoder(FileInfo, platform::FindProgram(FAppDir, "ffmpeg"), Overwrite,
             OutputPath(OutputFolder(), FileInfo.FileName));
}

void TFrmMain::RunEncoder(const TFileInfo& FileInfo, const std::string& EncoderPath, bool Overwrite,
                          const std::string& Output) {
  ProgressBar1->setMaximum(FileInfo.Duration);
  ProgressBar1->setMinimum(0);
  CommandRunner1->CommandLine =
      EncoderCommandLine(EncoderPath, FileInfo.FileName, CurrentSettings(), Overwrite, Output);
  // No worker runs between two runs, so the reader is the interface thread's here.
  FProgress.Reset();
  FLastPosition = -1;
  CommandRunner1->Execute();
  FApp.WaitUntil([this] { return !CommandRunner1->IsRunning(); });
  CommandRunner1->Stop();
}

void TFrmMain::btnConvertClick() {
  const std::string Folder = OutputFolder();
  if (Folder.empty()) {
    FApp.Dialogs().ShowMessage(this, "请选择保存的文件夹");
    return;
  }
  CreateDirChain(Folder, [this](const std::string& Message) {
    FApp.Dialogs().ShowErrorDialog(this, Message);
  });
  SetBatchControlsEnabled(false);
  ++FBusy;
  FConverting = true;
  // Whatever ends the batch, the window is unlocked again.
  struct TUnlock {
    TFrmMain& Form;
    ~TUnlock() {
      Form.FConverting = false;
      Form.SetBatchControlsEnabled(true);
      Form.Release();
    }
  } Unlock{*this};
  FBatchOutputs = TBatchOutputs();
  const int Count = FFileList ? static_cast<int>(FFileList->size()) : 0;
  for (int Index = 0; Index < Count && !FCloseRequested; ++Index) ConvertEntry(Index);
  ProgressBar1->setValue(0);
  lblInfo->setText(QStringLiteral("转换完成"));
}

void TFrmMain::ConvertEntry(int Index) {
  const std::string Source = GetFileInfo(Index).FileName;
  lblInfo->setText(platform::ToQt("正在转换 " + Source));
  const std::string Usual = OutputPath(OutputFolder(), Source);
  const std::string Output = FBatchOutputs.PathFor(OutputFolder(), Source);
  const TEncoderTool Encoder = FindEncoder(FAppDir);
  std::optional<std::string> Failure;
  if (!Encoder.Missing.empty()) {
    Failure = Encoder.Missing;
  } else {
    const TOutputWatch Watch(Output);
    FLeftoverGuard.Watching(Watch);
    FRunningOutput = Watch;
    // However this run ends here, its output is dealt with by the program.
    struct TSettle {
      TFrmMain& Form;
      ~TSettle() {
        Form.FRunningOutput.reset();
        Form.FLeftoverGuard.Settled();
      }
    } Settle{*this};
    RunEncoder(GetFileInfo(Index), Encoder.Path, true, Output);
    Failure = EncoderRunFailure();
    // A failed run, also one the close stopped, leaves nothing that looks like a result.
    if (Failure) {
      Watch.RemoveIfTouched();
    } else {
      FBatchOutputs.Written(Output, Source);
    }
  }
  // Fetched again: nothing may change the queue during the run, but a record is never
  // reached through a reference that the wait could have outlived.
  TFileInfo& Entry = GetFileInfo(Index);
  Entry.Status = Failure ? StatusFailed : StatusDone;
  Entry.FailReason = Failure.value_or("");
  Entry.WrittenTo = !Failure && Output != Usual ? Output : std::string();
  lvwFiles->Refresh();
}

std::optional<std::string> TFrmMain::EncoderRunFailure() const {
  return RunFailure(CommandRunner1->ExitCode(), CommandRunner1->ExitSignal(),
                    CommandRunner1->RunError(), CommandRunner1->Lines.Snapshot());
}

void TFrmMain::SetBatchControlsEnabled(bool Enabled) {
  for (QWidget* Control : {static_cast<QWidget*>(GroupBox1), static_cast<QWidget*>(GroupBox3),
                           static_cast<QWidget*>(GroupBox6), static_cast<QWidget*>(lvwFiles),
                           static_cast<QWidget*>(btnConvert)})
    Control->setEnabled(Enabled);
}

void TFrmMain::Release() {
  --FBusy;
  if (FBusy == 0 && FCloseRequested) {
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
  }
}

void TFrmMain::StopRuns() {
  if (CommandRunner1) CommandRunner1->Stop();
  if (CommandRunner2) CommandRunner2->Stop();
}

void TFrmMain::CommandRunner1NewLine(TCommandRunner& /*Sender*/, const std::string& NewLine,
                                     TOutputType /*OutputType*/) {
  const std::optional<std::int32_t> Position = FProgress.Read(NewLine);
  // The same pair comes again when its line is complete; it would set the same position.
  if (!Position || *Position == FLastPosition) return;
  FLastPosition = *Position;
  platform::MainThreadQueue::Instance().Synchronize(
      [this, Seconds = *Position] { ProgressBar1->SetPosition(Seconds); });
}

void TFrmMain::CommandRunner1Terminated(TCommandRunner& /*Sender*/) {
  platform::MainThreadQueue::Instance().Synchronize([this] { ProgressBar1->setValue(0); });
}

void TFrmMain::CommandRunner2Terminated(TCommandRunner& /*Sender*/) {
  FProbeFinished = true;
}

}  // namespace marlovent
