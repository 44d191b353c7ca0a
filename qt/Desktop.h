// TDesktop: what a long batch asks of the desktop around the main window. While a batch runs
// the computer does not go to sleep (the display still may turn off) and the window's task-bar
// button shows the batch's progress; when it has ended, a notice can tell a user who is busy
// elsewhere.
//
// Linux: over D-Bus, on connections of this object's own. Sleep is held back with logind's
// inhibitor lock on the system bus (Inhibit "sleep:idle", mode "block"; the descriptor it
// returns is the lock, closed at the batch's end), and where logind does not answer, with the
// desktop's org.freedesktop.ScreenSaver on the session bus (Inhibit, then UnInhibit). The
// progress goes out as com.canonical.Unity.LauncherEntry's Update signal for the program's
// desktop entry, at most four a second; the notice is org.freedesktop.Notifications.Notify.
// Windows: a power request (PowerRequestSystemRequired), ITaskbarList3 on the window's task-bar
// button once the shell has made it (the "TaskbarButtonCreated" message), and the message of a
// tray icon, which goes again once the user has seen it.
//
// Nothing here waits long for the desktop: a bus that does not answer at once is given up
// after BusTimeOut, every call that expects an answer is asynchronous and given up after
// BusTimeOut as well, and a missing bus, service or shell interface only leaves its part
// undone; the batch runs as ever and no box shows.
//
// The main window owns its TDesktop and outlives it; the desktop keeps no other state of the
// window. A TDesktopBatch spans one batch: made when the batch starts, destroyed however it ends
// (done, stopped, an exception, the window's close, an end request). Interface thread only.
#pragma once

#include <chrono>
#include <memory>
#include <string>

class QWidget;

namespace marlovent::qt {

class TDesktop {
 public:
  // How long a call to the desktop may take before it counts as unanswered.
  static constexpr std::chrono::milliseconds BusTimeOut{500};

  // Window: the main window, whose task-bar button shows the progress. Application: the name
  // the desktop shows for who holds back sleep and who sends the notice ("Marlovent").
  // DesktopEntry: the name of the program's desktop entry and icon ("marlovent").
  TDesktop(QWidget& Window, const std::string& Application, const std::string& DesktopEntry);
  ~TDesktop();
  TDesktop(const TDesktop&) = delete;
  TDesktop& operator=(const TDesktop&) = delete;

  // A batch starts: sleep is held back (Why: the reason the desktop may show) and the task
  // bar shows the progress at 0.
  void BatchStarted(const std::string& Why);
  // The batch has done Share of its work (0 to 1).
  void BatchProgress(double Share);
  // An entry of the batch has failed: the task-bar button says so (Windows) until the end.
  void EntryFailed();
  // The batch has ended: sleep is allowed again and the task bar shows no progress. Nothing
  // without a batch.
  void BatchEnded() noexcept;

  // Shows a notice with Summary and Body outside the window.
  void ShowNotice(const std::string& Summary, const std::string& Body);

  // What the desktop does for the program now, as far as the calls tell.
  struct TState {
    bool KeptAwake = false;      // sleep is held back (the lock is in hand)
    bool ProgressShown = false;  // the task bar has been told the batch's progress
    int Notices = 0;             // notices shown since the window opened
  };
  TState State() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

// One batch on the desktop, from the object's making to its end.
class TDesktopBatch {
 public:
  TDesktopBatch(TDesktop& Desktop, const std::string& Why) : FDesktop(Desktop) {
    Desktop.BatchStarted(Why);
  }
  ~TDesktopBatch() { FDesktop.BatchEnded(); }
  TDesktopBatch(const TDesktopBatch&) = delete;
  TDesktopBatch& operator=(const TDesktopBatch&) = delete;

  void Progress(double Share) { FDesktop.BatchProgress(Share); }
  void EntryFailed() { FDesktop.EntryFailed(); }

 private:
  TDesktop& FDesktop;
};

}  // namespace marlovent::qt
