// The window tests' main: one offscreen application object for every test.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "WindowTestSupport.h"
#include "tests/helpers/StandInTools.h"
#ifndef _WIN32
#include "tests/ui/TestBuses.h"
#endif

namespace marlovent::testing {
namespace {
qt::TApplication* TheApp = nullptr;
}

qt::TApplication& App() {
  return *TheApp;
}

TScriptedDialogs& FreshDialogs() {
  auto Dialogs = std::make_unique<TScriptedDialogs>();
  TScriptedDialogs& Result = *Dialogs;
  TheApp->SetDialogs(std::move(Dialogs));
  return Result;
}

std::unique_ptr<TFrmMain> StartWindow() {
  auto Form = std::make_unique<TFrmMain>(*TheApp);
  Form->FormCreate();
  return Form;
}

void PlaceTool(const std::string& Folder, const std::string& Name) {
  PlaceStandIn(MARLOVENT_FAKETOOL, Folder, Name);
}

bool RunLoopUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit) {
  if (Done()) return true;
  QEventLoop Loop;
  QElapsedTimer Clock;
  Clock.start();
  QTimer Check;
  QObject::connect(&Check, &QTimer::timeout, &Loop, [&] {
    if (Done() || Clock.elapsed() >= Limit.count()) Loop.quit();
  });
  Check.start(5);
  Loop.exec();
  return Done();
}

}  // namespace marlovent::testing

int main(int Argc, char** Argv) {
  ::testing::InitGoogleTest(&Argc, Argv);
  // Offscreen unless the command line (-platform) or the environment says otherwise.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    marlovent::testing::SetEnvironment("QT_QPA_PLATFORM", "offscreen");
#ifndef _WIN32
  // No test's window, nor a program a test starts, meets the desktop of the user who runs the
  // tests: only the buses a test starts for it (TestBuses.h).
  for (const char* Bus : {"DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS"})
    marlovent::testing::SetEnvironment(Bus, marlovent::testing::TTestBuses::NoBus);
#endif
    // The programs that a test starts meet only programs of the same run (qt/MeetingPoint.h),
    // never the desktop's own Marlovent nor those of a test that runs beside: a runtime folder of
    // this run's own holds their sockets, and a name of its own tells them apart on Windows.
#ifndef _WIN32
  char Runtime[] = "/tmp/marlovent-runtime-XXXXXX";
  if (!::mkdtemp(Runtime)) {
    std::perror("mkdtemp");
    return 1;
  }
  marlovent::testing::SetEnvironment("XDG_RUNTIME_DIR", Runtime);
#endif
  marlovent::testing::SetEnvironment("MARLOVENT_INSTANCE",
                                     "test-" + std::to_string(QCoreApplication::applicationPid()));
  marlovent::qt::TApplication Application(Argc, Argv);
  Application.SetTitle(marlovent::ApplicationTitle);
  marlovent::testing::TheApp = &Application;
  const int Result = RUN_ALL_TESTS();
  marlovent::testing::TheApp = nullptr;
#ifndef _WIN32
  std::error_code Ignored;
  std::filesystem::remove_all(Runtime, Ignored);
#endif
  return Result;
}
