#include "ui/Program.h"

#include <QApplication>
#include <QIcon>
#include <chrono>
#include <cstdio>

#include "qt/Application.h"
#include "qt/Dialogs.h"
#include "qt/SingleInstance.h"
#include "ui/Main.h"

namespace marlovent {

namespace {

// How long a start waits for the session's running program to take its files. A program
// that has just started answers once its window exists, which on a busy machine can take
// several seconds.
constexpr std::chrono::seconds HandOverLimit(15);

// The window, or the dialog open over it, to the front: a file opened from the file manager
// should show where it went.
void BringToFront(QWidget& Window) {
  if (Window.isMinimized()) Window.showNormal();
  QWidget* Front = QApplication::activeModalWidget();
  if (!Front) Front = &Window;
  Front->raise();
  Front->activateWindow();
}

}  // namespace

int RunProgram(int& Argc, char** Argv, const std::function<void(TFrmMain&)>& BeforeRun,
               std::vector<std::string> StartFiles) {
  qt::TApplication Application(Argc, Argv);
  Application.SetTitle(ApplicationTitle);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/marlovent.png")));

  // One program per user and desktop session: a later start hands its files over and ends.
  qt::TSingleProgram Single(qt::SessionMeetingPoint());
  switch (Single.Start(StartFiles, HandOverLimit)) {
    case qt::TSingleProgram::TStart::HandedOver:
      return 0;
    case qt::TSingleProgram::TStart::NoAnswer:
      std::fprintf(stderr,
                   "marlovent: Marlovent runs already but does not answer (%s); "
                   "the files were not handed to it\n",
                   Single.Problem().c_str());
      Application.Dialogs().ShowError(nullptr,
                                      "Marlovent 已在运行，但没有应答，文件没有交给它。\n"
                                      "请稍后再打开文件；如果它一直没有应答，请先结束它。");
      return 1;
    case qt::TSingleProgram::TStart::Alone:
      std::fprintf(stderr, "marlovent: runs on its own: %s\n", Single.Problem().c_str());
      break;
    case qt::TSingleProgram::TStart::First:
      break;
  }

  TFrmMain FrmMain(Application);
  Application.SetMainForm(FrmMain);
  // Before the window goes, the point closes: no later start reaches a window being freed.
  struct TCloseFirst {
    qt::TSingleProgram& Single;
    ~TCloseFirst() { Single.Close(); }
  } CloseFirst{Single};
  Single.OnHandOver([&FrmMain](std::vector<std::string> Files) {
    if (!FrmMain.QueueFiles(std::move(Files))) return false;
    BringToFront(FrmMain);
    return true;
  });
  Application.Guard([&] { FrmMain.FormCreate(); });
  Application.OnTerminationRequest([&] { FrmMain.EndOnRequest(); });
  if (!StartFiles.empty()) FrmMain.AddFilesSoon(std::move(StartFiles));
  if (BeforeRun) BeforeRun(FrmMain);
  return Application.Run();
}

}  // namespace marlovent
