// The desktop on Windows: a power request holds back sleep, ITaskbarList3 shows the progress on
// the window's task-bar button, and a tray icon's message is the notice.
#include <windows.h>
// After windows.h.
#include <shobjidl.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Utf16.h"
#include "qt/Desktop.h"
#include "qt/Text.h"

namespace marlovent::qt {
namespace {

// The steps of the task-bar button's bar.
constexpr ULONGLONG ProgressSteps = 1000;
// How long the tray icon stays after its message when nobody clicks it.
constexpr std::chrono::seconds TrayIconKept{30};

struct TRelease {
  void operator()(IUnknown* Interface) const { Interface->Release(); }
};
using TTaskbar = std::unique_ptr<ITaskbarList3, TRelease>;

// A power request that keeps the system from sleeping while it lives; where the system has
// none, the execution state of the interface thread, which runs the batch and so lives as long.
class TAwake {
 public:
  explicit TAwake(const std::string& Why) : FWhy(platform::Utf16(Why)) {
    REASON_CONTEXT Reason{};
    Reason.Version = POWER_REQUEST_CONTEXT_VERSION;
    Reason.Flags = POWER_REQUEST_CONTEXT_SIMPLE_STRING;
    Reason.Reason.SimpleReasonString = FWhy.data();
    platform::UniqueHandle Request(::PowerCreateRequest(&Reason));
    if (Request.Valid() && ::PowerSetRequest(Request.Get(), PowerRequestSystemRequired)) {
      FRequest = std::move(Request);
      return;
    }
    FThreadState = ::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) != 0;
  }
  ~TAwake() {
    if (FRequest.Valid()) ::PowerClearRequest(FRequest.Get(), PowerRequestSystemRequired);
    if (FThreadState) ::SetThreadExecutionState(ES_CONTINUOUS);
  }
  TAwake(const TAwake&) = delete;
  TAwake& operator=(const TAwake&) = delete;

  bool Held() const { return FRequest.Valid() || FThreadState; }

 private:
  std::wstring FWhy;  // the reason the request was made with
  platform::UniqueHandle FRequest;
  bool FThreadState = false;
};

// COM for this thread while it lives; Qt has most likely started it already.
class TCom {
 public:
  TCom() : FStarted(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~TCom() {
    if (FStarted) ::CoUninitialize();
  }
  TCom(const TCom&) = delete;
  TCom& operator=(const TCom&) = delete;

 private:
  bool FStarted;
};

}  // namespace

struct TDesktop::Impl final : QAbstractNativeEventFilter {
  Impl(QWidget& Form, const std::string& Name)
      : Window(Form),
        Application(ToQt(Name)),
        ButtonCreated(::RegisterWindowMessageW(L"TaskbarButtonCreated")) {
    TrayTimer.setSingleShot(true);
    QObject::connect(&TrayTimer, &QTimer::timeout, &Context, [this] { Tray.reset(); });
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~Impl() override {
    if (QCoreApplication* Application = QCoreApplication::instance())
      Application->removeNativeEventFilter(this);
  }

  // The shell has made the window's task-bar button (again, after the shell restarted).
  bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override {
    if (Type != "windows_generic_MSG" || ButtonCreated == 0) return false;
    const MSG& Msg = *static_cast<const MSG*>(Message);
    if (Msg.message == ButtonCreated && Msg.hwnd != nullptr && Msg.hwnd == Button()) ButtonMade();
    return false;
  }

  HWND Button() const { return reinterpret_cast<HWND>(Window.internalWinId()); }

  void ButtonMade() {
    Taskbar.reset();
    ITaskbarList3* List = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&List))))
      return;
    TTaskbar Made(List);
    if (FAILED(Made->HrInit())) return;
    Taskbar = std::move(Made);
    if (Awake) ShowProgress();
  }

  void ShowProgress() {
    ProgressShown = false;
    if (!Taskbar) return;
    const auto Done = static_cast<ULONGLONG>(Share * ProgressSteps + 0.5);
    // The state first: a value set while the button shows no progress would make it normal.
    ProgressShown =
        SUCCEEDED(Taskbar->SetProgressState(Button(), Failed ? TBPF_ERROR : TBPF_NORMAL)) &&
        SUCCEEDED(Taskbar->SetProgressValue(Button(), Done, ProgressSteps));
  }

  QWidget& Window;
  const QString Application;
  const UINT ButtonCreated;
  TCom Com;
  TTaskbar Taskbar;               // once the shell has made the button
  std::unique_ptr<TAwake> Awake;  // the running batch's
  double Share = 0;
  bool Failed = false;
  bool ProgressShown = false;
  int Notices = 0;
  std::unique_ptr<QSystemTrayIcon> Tray;  // the last notice's, until it has been seen
  QTimer TrayTimer;
  // Receives the tray icon's and the timer's signals; it goes first, so nothing arrives after.
  QObject Context;
};

TDesktop::TDesktop(QWidget& Window, const std::string& Application,
                   const std::string& /*DesktopEntry*/)
    : FImpl(std::make_unique<Impl>(Window, Application)) {}

TDesktop::~TDesktop() {
  BatchEnded();
}

void TDesktop::BatchStarted(const std::string& Why) {
  BatchEnded();
  Impl& D = *FImpl;
  D.Awake = std::make_unique<TAwake>(Why);
  D.Share = 0;
  D.Failed = false;
  D.ShowProgress();
}

void TDesktop::BatchProgress(double Share) {
  Impl& D = *FImpl;
  if (!D.Awake) return;
  const double Clamped = std::clamp(Share, 0.0, 1.0);
  if (Clamped == D.Share && D.ProgressShown) return;
  D.Share = Clamped;
  D.ShowProgress();
}

void TDesktop::EntryFailed() {
  Impl& D = *FImpl;
  if (!D.Awake || D.Failed) return;
  D.Failed = true;
  D.ShowProgress();
}

void TDesktop::BatchEnded() noexcept {
  Impl& D = *FImpl;
  if (!D.Awake) return;
  D.Awake.reset();
  if (D.Taskbar) D.Taskbar->SetProgressState(D.Button(), TBPF_NOPROGRESS);
  D.ProgressShown = false;
}

void TDesktop::ShowNotice(const std::string& Summary, const std::string& Body) {
  Impl& D = *FImpl;
  D.TrayTimer.stop();
  // The program's icon; Windows shows no tray icon without one.
  QIcon Icon = QApplication::windowIcon();
  if (Icon.isNull()) Icon = D.Window.style()->standardIcon(QStyle::SP_ComputerIcon);
  D.Tray = std::make_unique<QSystemTrayIcon>(Icon);
  D.Tray->setToolTip(D.Application);
  // A click on the message or the icon brings the window to the front, and the icon goes.
  const auto Seen = [&D, Icon = D.Tray.get()] {
    D.Window.setWindowState(D.Window.windowState() & ~Qt::WindowMinimized);
    D.Window.raise();
    D.Window.activateWindow();
    // Not from inside the icon's own signal; a later notice's icon stays.
    QMetaObject::invokeMethod(
        &D.Context,
        [&D, Icon] {
          if (D.Tray.get() == Icon) D.Tray.reset();
        },
        Qt::QueuedConnection);
  };
  QObject::connect(D.Tray.get(), &QSystemTrayIcon::messageClicked, &D.Context, Seen);
  QObject::connect(D.Tray.get(), &QSystemTrayIcon::activated, &D.Context, Seen);
  D.Tray->show();
  D.Tray->showMessage(ToQt(Summary), ToQt(Body), QSystemTrayIcon::Information,
                      static_cast<int>(std::chrono::milliseconds(TrayIconKept).count()));
  D.TrayTimer.start(TrayIconKept);
  ++D.Notices;
}

TDesktop::TState TDesktop::State() const {
  const Impl& D = *FImpl;
  return {D.Awake && D.Awake->Held(), D.ProgressShown, D.Notices};
}

}  // namespace marlovent::qt
