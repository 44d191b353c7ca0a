// Marlovent's run, as the program's entry does it, with a script instead of a user:
//   marlovent_programhost TOOLS_FOLDER SOURCE OUTPUT_FOLDER [close]
// It takes its outside programs from TOOLS_FOLDER, then adds SOURCE, picks OUTPUT_FOLDER
// and starts the conversion, as the clicks would. Its file dialogs answer from that script.
// Without "close" it says no to every question and answers every box at once. With "close" it
// shows the real message boxes and asks to close the window once the encoder runs, so that the
// close question is open; a box that opens writes "box.open" into TOOLS_FOLDER.
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <fstream>

#include "qt/Dialogs.h"
#include "tests/ui/WindowTestSupport.h"
#include "ui/Main.h"
#include "ui/Program.h"

namespace {

using marlovent::qt::TDialogs;

// The script's files and folders, and real boxes that tell when they open.
class THostDialogs final : public TDialogs {
 public:
  THostDialogs(std::unique_ptr<marlovent::testing::TScriptedDialogs> Script, std::string Marker)
      : FScript(std::move(Script)),
        FBoxes(marlovent::ApplicationTitle),
        FMarker(std::move(Marker)) {}

  std::optional<std::string> OpenFile(QWidget* Owner, const std::string& Filter) override {
    return FScript->OpenFile(Owner, Filter);
  }
  std::optional<std::string> BrowseForFolder(QWidget* Owner, const std::string& Title,
                                             const std::string& Root) override {
    return FScript->BrowseForFolder(Owner, Title, Root);
  }
  void ShowMessage(QWidget* Owner, const std::string& Text) override {
    Opening();
    FBoxes.ShowMessage(Owner, Text);
  }
  void ShowError(QWidget* Owner, const std::string& Text) override {
    Opening();
    FBoxes.ShowError(Owner, Text);
  }
  void ShowErrorDialog(QWidget* Owner, const std::string& Text) override {
    Opening();
    FBoxes.ShowErrorDialog(Owner, Text);
  }
  bool AskYesNo(QWidget* Owner, const std::string& Text) override {
    Opening();
    return FBoxes.AskYesNo(Owner, Text);
  }
  int AskChoice(QWidget* Owner, const std::string& Text, const std::vector<std::string>& Buttons,
                int Default, int Escape) override {
    Opening();
    return FBoxes.AskChoice(Owner, Text, Buttons, Default, Escape);
  }
  void ShowText(QWidget* Owner, const std::string& Title, const std::string& Text) override {
    Opening();
    FBoxes.ShowText(Owner, Title, Text);
  }

 private:
  // Marks the box as open once its own loop runs.
  void Opening() {
    QTimer::singleShot(0, [Marker = FMarker] { std::ofstream(Marker) << "open\n"; });
  }
  std::unique_ptr<marlovent::testing::TScriptedDialogs> FScript;
  marlovent::qt::TQtDialogs FBoxes;
  std::string FMarker;
};

// Asks to close the window once the encoder runs; looks again every 20 ms until then.
void CloseOnceEncoding(marlovent::TFrmMain& Form) {
  QTimer::singleShot(20, &Form, [&Form] {
    if (Form.CommandRunner1 && Form.CommandRunner1->IsRunning()) {
      Form.close();
    } else {
      CloseOnceEncoding(Form);
    }
  });
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 4 && !(Argc == 5 && std::string(Argv[4]) == "close")) {
    std::fprintf(stderr, "usage: %s TOOLS_FOLDER SOURCE OUTPUT_FOLDER [close]\n", Argv[0]);
    return 2;
  }
  const std::string Tools = Argv[1], Source = Argv[2], Output = Argv[3];
  const bool Close = Argc == 5;
  int QtArgc = 1;
  return marlovent::RunProgram(QtArgc, Argv, [&](marlovent::TFrmMain& Form) {
    auto Script = std::make_unique<marlovent::testing::TScriptedDialogs>();
    Script->Files.push_back({Source});
    Script->Folders.push_back({Output});
    if (Close) {
      Form.App().SetDialogs(std::make_unique<THostDialogs>(std::move(Script), Tools + "box.open"));
      CloseOnceEncoding(Form);
    } else {
      Form.App().SetDialogs(std::move(Script));
    }
    Form.FAppDir = Tools;
    QTimer::singleShot(0, &Form, [&Form] {
      Form.btnAdd->click();
      Form.Button8->click();
      Form.btnConvert->click();
    });
  });
}
