// TFrmMain: Marlovent's main window.
//
// The window owns its controls (through Qt's parent chain), the skin, the file queue and the
// conversion workflow (TWorkflow, convert/Workflow.h), which owns the two command runners and
// does the work: it measures a file when it is added, converts the queue, and deals with every
// run's output. The window keeps the controls, the dialogs and what is enabled when, and shows
// what the workflow tells it (TWorkflowView). It is built in two steps, as the program starts it:
// the constructor lays out the controls; FormCreate then creates the workflow with its runners,
// opens the banner page, applies the skin, records the program's folder, creates the empty
// queue and selects the default options. Closing the window runs FormClose, which frees the
// queue; the workflow lives as long as the window.
//
// Adding a file and the batch wait in the event loop (the workflow's wait function), so the
// window stays live meanwhile: while a probe runs the add button is off, and while a batch runs
// the settings, the queue and the convert button are. Closing the window during either stops
// the running child (a batch asks first) and closes only once the handler that holds the queue
// has let go of it.
//
// While a batch runs, the desktop (qt::TDesktop) keeps the computer awake and shows the batch's
// share done on the window's task-bar button; a batch that ends while the user is in another
// window ends with a notice.
//
// Threads: everything runs on the interface thread; the workflow's runner handlers reach the
// window only through MainThreadQueue::Synchronize.
#pragma once

#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/EncoderCommand.h"
#include "convert/FileInfo.h"
#include "convert/Workflow.h"
#include "convert/WorkflowView.h"
#include "qt/Skin.h"
#include "runner/CommandRunner.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QPushButton;
class QTextBrowser;

namespace marlovent {

namespace qt {
class TApplication;
class TDesktop;
class TDesktopBatch;
class TDialogs;
class TLabel;
class TProgressBar;
class TVirtualListView;
struct TListItem;
}  // namespace qt

// What the window does after its close handler: caHide and caFree close it (and, as the
// main window, end the program), caNone keeps it open.
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

extern const char* const ApplicationTitle;  // "Marlovent 5.2  e-mail:..."
extern const char* const WindowCaption;     // "Marlovent 5.2.1  e-mail:..."

// True for the names the queue takes: .rm and .rmvb, in any letter case.
bool IsRealMediaName(const std::string& FileName);

// The folder part of an executable's path, up to and including the last "/".
std::string AppDirOf(const std::string& ExeName);

// Lets the user choose a folder. Returns its path ending in "/" ("/" stays "/"), or ""
// when the user cancels or the dialog fails. Root: the folder the dialog starts in; ""
// for the user's home.
std::string ChooseFolder(qt::TDialogs& Dialogs, QWidget* Owner, const std::string& Title,
                         const std::string& Root);

class TFrmMain final : public QWidget, private TWorkflowView {
 public:
  explicit TFrmMain(qt::TApplication& App);
  ~TFrmMain() override;

  // The controls, under their names in the layout.
  QTextBrowser* WebBrowser1 = nullptr;
  QGroupBox* GroupBox3 = nullptr;
  QFrame* Panel1 = nullptr;
  qt::TVirtualListView* lvwFiles = nullptr;
  QFrame* Panel2 = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnClear = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QPushButton* btnMoveToUp = nullptr;
  QPushButton* btnMoveToDown = nullptr;
  QGroupBox* GroupBox5 = nullptr;
  qt::TLabel* Label7 = nullptr;
  qt::TLabel* Label8 = nullptr;
  qt::TLabel* Label9 = nullptr;
  QComboBox* cmbVideoKbps = nullptr;
  QComboBox* cmbVideoFrame = nullptr;
  QComboBox* cmbVideoSize = nullptr;
  QGroupBox* GroupBox4 = nullptr;
  qt::TLabel* Label4 = nullptr;
  qt::TLabel* Label5 = nullptr;
  qt::TLabel* Label6 = nullptr;
  QComboBox* cmbAudioKbps = nullptr;
  QComboBox* cmbAudioSample = nullptr;
  QComboBox* cmbAudioTrack = nullptr;
  QGroupBox* GroupBox6 = nullptr;
  qt::TLabel* Label10 = nullptr;
  QLineEdit* edtSaveDir = nullptr;
  QPushButton* Button8 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  qt::TLabel* Label1 = nullptr;
  qt::TLabel* lblInfo = nullptr;
  qt::TLabel* Label2 = nullptr;
  qt::TProgressBar* ProgressBar1 = nullptr;
  QPushButton* btnConvert = nullptr;
  QLabel* Label3 = nullptr;

  // The non-visual components.
  qt::TSkinStore SkinStore1;
  qt::TSkinData SkinData1;
  std::unique_ptr<TWorkflow> FWorkflow;  // the conversion; exists from FormCreate on
  // The workflow's runners: the encoder and the duration probe (not owned here).
  TCommandRunner* CommandRunner1 = nullptr;
  TCommandRunner* CommandRunner2 = nullptr;

  // The desktop around the window: sleep held back, task-bar progress, notices.
  std::unique_ptr<qt::TDesktop> FDesktop;

  std::string FAppDir;                   // the program's folder, ending in "/"
  std::unique_ptr<TFileList> FFileList;  // the queue; exists from FormCreate to FormClose

  void FormCreate();
  void FormClose(TCloseAction& Action);

  void btnAddClick();
  void btnDeleteClick();
  void btnClearClick();
  void btnMoveToUpClick();
  void btnMoveToDownClick();
  void btnConvertClick();
  void Button8Click();
  void lvwFilesData(qt::TListItem& Item);
  // The texts of the items that the queue's menu offers for the entry at Row now.
  std::vector<std::string> EntryMenuItems(int Row);

  // The queue's entry at Index; EListError "List index out of bounds (Index)" outside it.
  TFileInfo& GetFileInfo(int Index);
  void ClearFileList();

  // The length of FileName in whole seconds as the player reports it, else as
  // ffprobe does; 0 when neither gives one (TWorkflow::GetVideoDuration). Waits in the event
  // loop, ProbeBound at most per tool.
  std::int32_t GetVideoDuration(const std::string& FileName);

  // Measures and appends each file at the end of the queue, one after another, as the add
  // button does. Called while adding, the files join those still waiting.
  void AddFiles(const std::vector<std::string>& FileNames);
  // AddFiles, once the event loop is next free: for files dropped on the window or named on
  // the command line. Nothing is added while a batch runs or the window closes.
  void AddFilesSoon(std::vector<std::string> FileNames);
  // Files that a later start of the program hands over (qt/SingleInstance.h): queued as
  // dropped files are; while a batch runs, which takes no drop, they wait and are queued
  // when it ends. False, taking nothing, once the window is closing.
  bool QueueFiles(std::vector<std::string> FileNames);

  // Ends the program as a confirmed close does, without asking: the running child is
  // stopped, its unfinished output removed and the queue freed. Open dialogs give way.
  // SIGTERM, SIGINT and SIGHUP come here.
  void EndOnRequest();

  // True while an add or a batch holds the queue.
  bool IsBusy() const { return FBusy > 0; }

  qt::TApplication& App() { return FApp; }

 protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 private:
  void BuildLayout();
  void BuildSettings();
  void BuildOutput();
  void BuildProgress();
  void SetTabOrder();
  void NameControls();
  void Connect(QPushButton* Button, void (TFrmMain::*Handler)());

  void AddFile(const std::string& FileName);
  void SetBatchControlsEnabled(bool Enabled);
  // The convert-again question when the queue holds done and other entries: true to convert
  // only the entries not done, false for all, nothing to cancel. No question otherwise (all).
  std::optional<bool> AskWhichToConvert();
  // The stop question of a running batch, and what its answer asks of the workflow.
  void AskToStop();
  static std::string BatchEndText(const TWorkflow::TBatchSummary& Summary);
  // The desktop's notice of a batch's end: its summary and its body.
  static std::pair<std::string, std::string> BatchNotice(const TWorkflow::TBatchSummary& Summary);
  // The entries a batch sets out to convert, for its share done.
  void BeginBatchShare(bool OnlyUnfinished);
  // Tells the desktop the running batch's share done: of the lengths (the entries that have
  // run, and the running one's second), or of the entries' count where no length is known.
  void ShowBatchShare();
  // True while the window, or one of its boxes, is the active window.
  bool UserSeesWindow() const;
  // The queue's menu for the entry at Row, at the screen point At; only the items that the
  // entry's state allows.
  void ShowEntryMenu(int Row, const QPoint& At);
  void ShowSelectedEntryMenu();
  // The close question; true to close. An end request while it is open answers it.
  bool AskToEndBatch();
  // Stops the running child for a close and deals with its output; the busy handler then
  // lets go of the queue and the window closes.
  void StopWork();
  // The application's dialogs, or none once the program has been told to end.
  qt::TDialogs& Dialogs();
  // Runs a handler under the default exception handler, which stays silent once the program
  // has been told to end.
  void Guard(const std::function<void()>& Handler) noexcept;
  TEncoderSettings CurrentSettings() const;
  std::string OutputFolder() const;
  // Ends a hold on the queue; the last one closes the window when a close waits for it.
  void Release();

  // What the workflow tells the window.
  void ProgressRangeChanged(std::int32_t Max) override;
  void ProgressChanged(std::int32_t Position) override;
  void InfoChanged(const std::string& Text) override;
  void EntryChanged(int Index) override;
  void ProgressTextChanged(const std::string& Text) override;

  qt::TApplication& FApp;

  int FBusy = 0;                 // handlers holding the queue (an add, a batch)
  bool FConverting = false;      // a batch runs
  bool FCloseRequested = false;  // a close waits for the busy handlers to let go
  bool FCloseConfirmed = false;  // the close needs no question: the program was told to end
  bool FAsking = false;          // the close question is open
  std::function<void(QMenu&)> FEntryMenuProbe;  // EntryMenuItems' look at the menu
  bool FAdding = false;
  int FClears = 0;  // counts "清空", so that an add sees that the queue was cleared meanwhile //
                    // the add loop runs
  std::deque<std::string> FPendingAdds;
  qt::TDesktopBatch* FDesktopBatch = nullptr;  // the running batch on the desktop
  std::vector<int> FBatchEntries;              // the entries the running batch set out to convert
  int FBatchRunning = -1;                      // the running entry, and the second it has reached
  std::int32_t FBatchPosition = 0;
  double FBatchShare = 0;               // the share done the desktop shows; it never goes back
  std::vector<std::string> FHeldFiles;  // handed over during the batch, queued at its end
};

}  // namespace marlovent
