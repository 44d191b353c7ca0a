#include "ui/Program.h"

#include <QApplication>
#include <QIcon>

#include "qt/Application.h"
#include "ui/Main.h"

namespace marlovent {

int RunProgram(int& Argc, char** Argv, const std::function<void(TFrmMain&)>& BeforeRun,
               std::vector<std::string> StartFiles) {
  qt::TApplication Application(Argc, Argv);
  Application.SetTitle(ApplicationTitle);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/marlovent.png")));
  TFrmMain FrmMain(Application);
  Application.SetMainForm(FrmMain);
  Application.Guard([&] { FrmMain.FormCreate(); });
  Application.OnTerminationRequest([&] { FrmMain.EndOnRequest(); });
  if (!StartFiles.empty()) FrmMain.AddFilesSoon(std::move(StartFiles));
  if (BeforeRun) BeforeRun(FrmMain);
  return Application.Run();
}

}  // namespace marlovent
