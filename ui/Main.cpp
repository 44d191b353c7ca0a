#include "ui/Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <utility>

#include "convert/DirChain.h"
#include "convert/FileQueue.h"
#include "convert/Reckoning.h"
#include "platform/FileSystem.h"
#include "platform/MainThreadQueue.h"
#include "platform/Paths.h"
#include "qt/Application.h"
#include "qt/Desktop.h"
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
// The program as the desktop knows it: its name, and its desktop entry's and icon's name.
const char* const DesktopName = "Marlovent";
const char* const DesktopEntry = "marlovent";

}  // namespace

bool IsRealMediaName(const std::string& FileName) {
  const QString Name = qt::PathToQt(FileName);
  return Name.endsWith(QStringLiteral(".rm"), Qt::CaseInsensitive) ||
         Name.endsWith(QStringLiteral(".rmvb"), Qt::CaseInsensitive);
}

std::string AppDirOf(const std::string& ExeName) {
  return ExeName.substr(0, platform::FileNameStart(ExeName));
}

TFrmMain::TFrmMain(qt::TApplication& App)
    : SkinStore1(qt::TSkinStore::FromResources(SkinFolder)), SkinData1(*this), FApp(App) {
  BuildLayout();
  Connect(btnAdd, &TFrmMain::btnAddClick);
  Connect(btnDelete, &TFrmMain::btnDeleteClick);
  Connect(btnClear, &TFrmMain::btnClearClick);
  Connect(btnMoveToUp, &TFrmMain::btnMoveToUpClick);
  Connect(btnMoveToDown, &TFrmMain::btnMoveToDownClick);
  Connect(btnConvert, &TFrmMain::btnConvertClick);
  Connect(Button8, &TFrmMain::Button8Click);
  setAcceptDrops(true);
  // The queue's menu: the right button or the keyboard's menu key (the viewport's context menu
  // event), and Shift+F10 on the selected row.
  lvwFiles->viewport()->installEventFilter(this);
  auto MenuKey = std::make_unique<QShortcut>(QKeySequence(Qt::SHIFT | Qt::Key_F10), lvwFiles);
  MenuKey->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(MenuKey.get(), &QShortcut::activated, this,
                   [this] { Guard([this] { ShowSelectedEntryMenu(); }); });
  MenuKey.release();  // the list owns it
  FDesktop = std::make_unique<qt::TDesktop>(*this, DesktopName, DesktopEntry);
}

// The workflow and its runners go first, while the controls their handlers touch still exist.
TFrmMain::~TFrmMain() {
  FWorkflow.reset();
}

void TFrmMain::Connect(QPushButton* Button, void (TFrmMain::*Handler)()) {
  QObject::connect(Button, &QPushButton::clicked, this,
                   [this, Handler] { Guard([this, Handler] { (this->*Handler)(); }); });
}

void TFrmMain::FormCreate() {
  FWorkflow = std::make_unique<TWorkflow>(
      static_cast<TWorkflowView&>(*this),
      [this](const std::function<bool()>& Done, std::optional<TWaitClock::time_point> Deadline) {
        return FApp.WaitUntil(Done, Deadline);
      },
      FAppDir);
  CommandRunner1 = FWorkflow->CommandRunner1.get();
  CommandRunner2 = FWorkflow->CommandRunner2.get();

  WebBrowser1->setSource(QUrl(QString::fromLatin1(BannerPage)));
  SkinData1.LoadFromCollection(SkinStore1, StartSkin);
  SkinData1.SetActive(true);
  FAppDir = AppDirOf(qt::TApplication::ExeName());
  FWorkflow->StartGuard(LeftoverGuardPath(FAppDir));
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
    if (FConverting && !FCloseRequested && !FCloseConfirmed && !AskToEndBatch()) return;
    StopWork();
    return;
  }
  if (!FFileList) return;
  ClearFileList();
  FFileList.reset();
}

bool TFrmMain::AskToEndBatch() {
  FAsking = true;
  const bool Yes = Dialogs().AskYesNo(this, "正在转换，确定要退出吗？");
  FAsking = false;
  // An end request that came while the question was open answers it.
  if (Yes || FCloseConfirmed) return true;
  // "No": the window stays as it was, whatever the system did with it meanwhile.
  if (!isVisible()) show();
  return false;
}

void TFrmMain::StopWork() {
  FCloseRequested = true;
  if (FWorkflow) FWorkflow->Stop();
}

void TFrmMain::EndOnRequest() {
  FCloseConfirmed = true;
  if (IsBusy()) StopWork();
  // A modal dialog holds a loop of its own; it closes as if cancelled, and the handler
  // that opened it sees the close coming and opens no other.
  for (int Open = 0; Open < 16; ++Open) {
    auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!Dialog) break;
    Dialog->reject();
  }
  // Closed from the event loop: a close asked for inside a running close (the question's)
  // would be lost. A busy handler closes the window itself once it lets go (Release).
  QMetaObject::invokeMethod(
      this, [this] { close(); }, Qt::QueuedConnection);
}

namespace {

// The dialogs once the program has been told to end: none opens, each answers as cancelled.
class TNoDialogs final : public qt::TDialogs {
 public:
  std::optional<std::string> OpenFile(QWidget*, const std::string&) override { return {}; }
  std::optional<std::string> BrowseForFolder(QWidget*, const std::string&,
                                             const std::string&) override {
    return {};
  }
  void ShowMessage(QWidget*, const std::string&) override {}
  void ShowError(QWidget*, const std::string&) override {}
  void ShowErrorDialog(QWidget*, const std::string&) override {}
  bool AskYesNo(QWidget*, const std::string&) override { return false; }
  int AskChoice(QWidget*, const std::string&, const std::vector<std::string>&, int,
                int Escape) override {
    return Escape;
  }
  void ShowText(QWidget*, const std::string&, const std::string&) override {}
};

}  // namespace

qt::TDialogs& TFrmMain::Dialogs() {
  static TNoDialogs None;
  return FCloseConfirmed ? None : FApp.Dialogs();
}

void TFrmMain::Guard(const std::function<void()>& Handler) noexcept {
  try {
    Handler();
  } catch (const std::exception& Error) {
    // Told to end, the program shows nothing more: no one would answer a box.
    if (!FCloseConfirmed) FApp.HandleException(Error);
  } catch (...) {
    if (!FCloseConfirmed) FApp.HandleException(std::runtime_error("Unknown error"));
  }
}

void TFrmMain::closeEvent(QCloseEvent* Event) {
  // A close request while the question is open is the question's: it is answered there.
  if (FAsking) {
    Event->ignore();
    return;
  }
  TCloseAction Action = TCloseAction::caHide;
  bool Handled = false;
  Guard([&] {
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
  const std::string Folder = ChooseFolder(Dialogs(), this, "请选择文件", "");
  if (!Folder.empty()) edtSaveDir->setText(qt::PathToQt(Folder));
}

namespace {

// The dropped files the queue takes: local .rm and .rmvb files, in any letter case.
std::vector<std::string> DroppedSources(const QMimeData* Data) {
  std::vector<std::string> Sources;
  if (!Data || !Data->hasUrls()) return Sources;
  for (const QUrl& Url : Data->urls()) {
    if (!Url.isLocalFile()) continue;
    const QString Path = Url.toLocalFile();
    std::string Source = qt::PathFromQt(Path);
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
        if (!FConverting && !FCloseRequested) Guard([&] { AddFiles(FileNames); });
      },
      Qt::QueuedConnection);
}

bool TFrmMain::QueueFiles(std::vector<std::string> FileNames) {
  if (FCloseRequested || FCloseConfirmed || (FWorkflow && !FFileList)) return false;
  if (FConverting) {
    FHeldFiles.insert(FHeldFiles.end(), FileNames.begin(), FileNames.end());
  } else {
    AddFilesSoon(std::move(FileNames));
  }
  return true;
}

std::string ChooseFolder(qt::TDialogs& Dialogs, QWidget* Owner, const std::string& Title,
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
  const std::optional<std::string> Chosen = Dialogs().OpenFile(this, OpenFilter);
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
    Guard([&] { AddFile(FileName); });
  }
  FPendingAdds.clear();
  btnAdd->setEnabled(true);
  FAdding = false;
  Release();
}

void TFrmMain::AddFile(const std::string& FileName) {
  ProgressBar1->setValue(0);
  lblInfo->setText(qt::ToQt(StatusReady));
  const int Clears = FClears;
  const std::int32_t Duration = GetVideoDuration(FileName);
  // The window is closing: the queue is about to go; or the queue was cleared meanwhile.
  if (FCloseRequested || !FFileList || Clears != FClears) return;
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
  // Also what an add has yet to measure goes, and the file it measures now.
  FPendingAdds.clear();
  ++FClears;
  if (FAdding && FWorkflow) FWorkflow->StopProbe();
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

void TFrmMain::lvwFilesData(qt::TListItem& Item) {
  if (!FFileList || Item.Index < 0 || static_cast<std::size_t>(Item.Index) >= FFileList->size())
    return;
  const TFileInfo& Entry = *(*FFileList)[static_cast<std::size_t>(Item.Index)];
  Item.Caption = Entry.FileName;
  Item.SubItems.push_back(Entry.Status);
  Item.Hint = !Entry.FailReason.empty()  ? Entry.FailReason
              : !Entry.WrittenTo.empty() ? "输出文件：" + Entry.WrittenTo
                                         : std::string();
  if (Entry.Took && Entry.Status != StatusSkipped && Entry.Status.rfind(StatusConverting, 0) != 0)
    Item.Hint += (Item.Hint.empty() ? "" : "\n") + std::string("用时 ") + ClockText(*Entry.Took);
}

TFileInfo& TFrmMain::GetFileInfo(int Index) {
  if (!FFileList) throw ListIndexError(Index);
  return EntryAt(*FFileList, Index);
}

void TFrmMain::ClearFileList() {
  if (FFileList) FFileList->clear();
}

std::int32_t TFrmMain::GetVideoDuration(const std::string& FileName) {
  return FWorkflow->GetVideoDuration(FileName);
}

TEncoderSettings TFrmMain::CurrentSettings() const {
  TEncoderSettings Settings;
  Settings.VideoKbps = qt::FromQt(cmbVideoKbps->currentText());
  Settings.VideoFrame = qt::FromQt(cmbVideoFrame->currentText());
  Settings.VideoSize = qt::FromQt(cmbVideoSize->currentText());
  Settings.AudioSample = qt::FromQt(cmbAudioSample->currentText());
  Settings.AudioKbps = qt::FromQt(cmbAudioKbps->currentText());
  Settings.AudioTrackIndex = cmbAudioTrack->currentIndex();
  return Settings;
}

std::string TFrmMain::OutputFolder() const {
  return qt::PathFromQt(edtSaveDir->text());
}

void TFrmMain::btnConvertClick() {
  // During a batch the button stops it.
  if (FConverting) {
    AskToStop();
    return;
  }
  const std::string Folder = OutputFolder();
  if (Folder.empty()) {
    Dialogs().ShowMessage(this, "请选择保存的文件夹");
    return;
  }
  const std::optional<bool> OnlyUnfinished = AskWhichToConvert();
  if (!OnlyUnfinished) return;
  CreateDirChain(Folder,
                 [this](const std::string& Message) { Dialogs().ShowErrorDialog(this, Message); });
  TWorkflow::TBatchSummary Summary;
  {
    SetBatchControlsEnabled(false);
    ++FBusy;
    FConverting = true;
    BeginBatchShare(*OnlyUnfinished);
    // The computer stays awake and the task bar shows the progress until the batch ends,
    // however it ends.
    qt::TDesktopBatch OnDesktop(*FDesktop, "正在转换视频");
    FDesktopBatch = &OnDesktop;
    // Whatever ends the batch, the window is unlocked again.
    struct TUnlock {
      TFrmMain& Form;
      ~TUnlock() {
        Form.FDesktopBatch = nullptr;
        Form.FConverting = false;
        Form.SetBatchControlsEnabled(true);
        Form.Release();
        if (!Form.FHeldFiles.empty()) Form.AddFilesSoon(std::exchange(Form.FHeldFiles, {}));
      }
    } Unlock{*this};
    if (FFileList)
      Summary = FWorkflow->ConvertAll(*FFileList, Folder, CurrentSettings(), *OnlyUnfinished);
    ProgressBar1->setValue(0);
    lblInfo->setText(qt::ToQt(BatchEndText(Summary)));
  }
  // A user who is in another window hears of the end; one who closed the window does not.
  if (!FBatchEntries.empty() && !FCloseRequested && !FCloseConfirmed && !UserSeesWindow()) {
    const auto [Title, Body] = BatchNotice(Summary);
    FDesktop->ShowNotice(Title, Body);
  }
}

std::string TFrmMain::BatchEndText(const TWorkflow::TBatchSummary& Summary) {
  if (Summary.Stopped) return "转换已停止";
  if (Summary.Failed > 0) return "转换完成，" + std::to_string(Summary.Failed) + " 个失败";
  return "转换完成";
}

std::pair<std::string, std::string> TFrmMain::BatchNotice(const TWorkflow::TBatchSummary& Summary) {
  std::string Body;
  if (Summary.Done > 0) Body = std::to_string(Summary.Done) + " 个文件完成";
  if (Summary.Failed > 0)
    Body += (Body.empty() ? "" : "，") + std::to_string(Summary.Failed) + " 个失败";
  return {Summary.Stopped ? "转换已停止" : "转换完成", Body};
}

bool TFrmMain::UserSeesWindow() const {
  const QWidget* Active = QApplication::activeWindow();
  return Active && (Active == this || isAncestorOf(Active));
}

void TFrmMain::BeginBatchShare(bool OnlyUnfinished) {
  FBatchEntries.clear();
  FBatchRunning = -1;
  FBatchPosition = 0;
  FBatchShare = 0;
  if (!FFileList) return;
  for (std::size_t Index = 0; Index < FFileList->size(); ++Index) {
    if (!OnlyUnfinished || (*FFileList)[Index]->Status != StatusDone)
      FBatchEntries.push_back(static_cast<int>(Index));
  }
}

void TFrmMain::ShowBatchShare() {
  if (!FDesktopBatch || !FFileList || !FWorkflow) return;
  const int Running = FWorkflow->RunningIndex();
  std::vector<TReckonedEntry> Entries;
  int Ended = 0;
  for (const int Index : FBatchEntries) {
    if (static_cast<std::size_t>(Index) >= FFileList->size()) continue;
    const TFileInfo& Entry = *(*FFileList)[static_cast<std::size_t>(Index)];
    const bool IsRunning = Index == Running;
    const bool HasEnded = !IsRunning && !FWorkflow->WillConvert(Index);
    // Skipped in this batch: no part of it.
    if (HasEnded && Entry.Status == StatusSkipped) continue;
    Ended += HasEnded ? 1 : 0;
    Entries.push_back({Entry.Duration, IsRunning ? FBatchPosition : 0, HasEnded});
  }
  const double Share = BatchShareDone(Entries).value_or(
      Entries.empty() ? 1.0 : static_cast<double>(Ended) / static_cast<double>(Entries.size()));
  FBatchShare = std::max(FBatchShare, Share);
  FDesktopBatch->Progress(FBatchShare);
}

std::optional<bool> TFrmMain::AskWhichToConvert() {
  bool AnyDone = false, AnyOther = false;
  if (FFileList)
    for (const auto& Entry : *FFileList) (Entry->Status == StatusDone ? AnyDone : AnyOther) = true;
  // A fresh queue, or one that is all done, is converted whole, as ever.
  if (!AnyDone || !AnyOther) return false;
  const int Answer = Dialogs().AskChoice(this, "队列中有已完成的文件，要再次转换它们吗？",
                                         {"只转换未完成的", "全部转换", "取消"}, 0, 2);
  if (Answer == 0) return true;
  if (Answer == 1) return false;
  return std::nullopt;
}

void TFrmMain::AskToStop() {
  const int Answer = Dialogs().AskChoice(this, "要停止转换吗？",
                                         {"立即停止", "完成当前文件后停止", "继续转换"}, 2, 2);
  // The batch may have ended while the question was open.
  if (!FConverting) return;
  if (Answer == 0) FWorkflow->StopNow();
  if (Answer == 1) {
    FWorkflow->StopAfterCurrent();
    btnConvert->setEnabled(false);
  }
}

void TFrmMain::SetBatchControlsEnabled(bool Enabled) {
  // During a batch the list stays live (selecting a row, its menu) and the convert button
  // stops the batch; what changes the queue, the settings or the folder is off.
  for (QWidget* Control : {static_cast<QWidget*>(GroupBox1), static_cast<QWidget*>(Panel2),
                           static_cast<QWidget*>(GroupBox5), static_cast<QWidget*>(GroupBox4),
                           static_cast<QWidget*>(GroupBox6)})
    Control->setEnabled(Enabled);
  btnConvert->setText(QString::fromUtf8(Enabled ? "立即转换" : "停止转换"));
  btnConvert->setEnabled(true);
}

void TFrmMain::ShowEntryMenu(int Row, const QPoint& At) {
  if (!FFileList || Row < 0 || static_cast<std::size_t>(Row) >= FFileList->size()) return;
  const TFileInfo& Entry = GetFileInfo(Row);
  QMenu Menu(this);
  if (FConverting && FWorkflow->WillConvert(Row))
    QObject::connect(Menu.addAction(QStringLiteral("跳过此文件")), &QAction::triggered, this,
                     [this, Row] { FWorkflow->Skip(Row); });
  if (FConverting && FWorkflow->RunningIndex() == Row)
    QObject::connect(Menu.addAction(QStringLiteral("停止此文件")), &QAction::triggered, this,
                     [this, Row] { FWorkflow->StopEntry(Row); });
  if (!Entry.EncoderLog.empty() && FWorkflow->RunningIndex() != Row)
    QObject::connect(Menu.addAction(QStringLiteral("查看编码器输出")), &QAction::triggered, this,
                     [this, Row] {
                       if (FFileList && static_cast<std::size_t>(Row) < FFileList->size())
                         Dialogs().ShowText(this, "编码器输出", GetFileInfo(Row).EncoderLog);
                     });
  if (FEntryMenuProbe) {
    FEntryMenuProbe(Menu);
    return;
  }
  if (Menu.isEmpty()) return;
  Menu.exec(At);
}

std::vector<std::string> TFrmMain::EntryMenuItems(int Row) {
  std::vector<std::string> Items;
  FEntryMenuProbe = [&Items](QMenu& Menu) {
    for (const QAction* Action : Menu.actions()) Items.push_back(qt::FromQt(Action->text()));
  };
  ShowEntryMenu(Row, QPoint());
  FEntryMenuProbe = nullptr;
  return Items;
}

bool TFrmMain::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == lvwFiles->viewport() && Event->type() == QEvent::ContextMenu) {
    const auto* Request = static_cast<QContextMenuEvent*>(Event);
    // The mouse names the row under it; the keyboard's menu key the selected row.
    const int Row = Request->reason() == QContextMenuEvent::Mouse
                        ? lvwFiles->indexAt(Request->pos()).row()
                        : lvwFiles->ItemIndex();
    if (Request->reason() == QContextMenuEvent::Mouse && Row >= 0) lvwFiles->SetItemIndex(Row);
    Guard([&] { ShowEntryMenu(Row, Request->globalPos()); });
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

void TFrmMain::ShowSelectedEntryMenu() {
  const int Row = lvwFiles->ItemIndex();
  if (Row < 0) return;
  const QRect Cell = lvwFiles->visualRect(lvwFiles->model()->index(Row, 0));
  ShowEntryMenu(Row, lvwFiles->viewport()->mapToGlobal(Cell.center()));
}

void TFrmMain::Release() {
  --FBusy;
  if (FBusy == 0 && FCloseRequested) {
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
  }
}

void TFrmMain::ProgressRangeChanged(std::int32_t Max) {
  ProgressBar1->setMaximum(Max);
  ProgressBar1->setMinimum(0);
}

void TFrmMain::ProgressChanged(std::int32_t Position) {
  ProgressBar1->SetPosition(Position);
  if (!FDesktopBatch) return;
  // A run's end sets the bar back to 0; the entry's share stays until it counts as ended.
  const int Running = FWorkflow->RunningIndex();
  if (Running != FBatchRunning) {
    FBatchRunning = Running;
    FBatchPosition = 0;
  }
  FBatchPosition = std::max(FBatchPosition, Position);
  ShowBatchShare();
}

void TFrmMain::InfoChanged(const std::string& Text) {
  lblInfo->setText(qt::ToQt(Text));
}

void TFrmMain::EntryChanged(int Index) {
  lvwFiles->Refresh();
  if (!FDesktopBatch || !FFileList || Index < 0 ||
      static_cast<std::size_t>(Index) >= FFileList->size())
    return;
  if ((*FFileList)[static_cast<std::size_t>(Index)]->Status == StatusFailed)
    FDesktopBatch->EntryFailed();
  ShowBatchShare();
}

void TFrmMain::ProgressTextChanged(const std::string& Text) {
  ProgressBar1->setFormat(qt::ToQt(Text));
  ProgressBar1->setTextVisible(!Text.empty());
  // A screen reader reads the percent and the time left.
  ProgressBar1->setAccessibleDescription(qt::ToQt(Text));
}

}  // namespace marlovent
