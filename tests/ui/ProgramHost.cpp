// Marlovent's run, as the program's entry does it, with a script instead of a user:
//   marlovent_programhost TOOLS_FOLDER SOURCE OUTPUT_FOLDER
// It takes its outside programs from TOOLS_FOLDER, then adds SOURCE, picks OUTPUT_FOLDER
// and starts the conversion, as the clicks would. Its dialogs answer from that script and
// say no to every question.
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "tests/ui/WindowTestSupport.h"
#include "ui/Main.h"
#include "ui/Program.h"

int main(int Argc, char** Argv) {
  if (Argc != 4) {
    std::fprintf(stderr, "usage: %s TOOLS_FOLDER SOURCE OUTPUT_FOLDER\n", Argv[0]);
    return 2;
  }
  const std::string Tools = Argv[1], Source = Argv[2], Output = Argv[3];
  return marlovent::RunProgram(Argc, Argv, [&](marlovent::TFrmMain& Form) {
    auto Dialogs = std::make_unique<marlovent::testing::TScriptedDialogs>();
    Dialogs->Files.push_back({Source});
    Dialogs->Folders.push_back({Output});
    Form.App().SetDialogs(std::move(Dialogs));
    Form.FAppDir = Tools;
    QTimer::singleShot(0, &Form, [&Form] {
      Form.btnAdd->click();
      Form.Button8->click();
      Form.btnConvert->click();
    });
  });
}
