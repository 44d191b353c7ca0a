// Support for the window's tests: the one application object (offscreen), dialogs that
// answer from a script, a freshly started main window, and the few file and environment
// services that differ between the systems.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "qt/Application.h"
#include "qt/Dialogs.h"
#include "tests/helpers/ScopedPath.h"
#include "tests/helpers/Utf8Path.h"
#include "ui/Main.h"

namespace marlovent::testing {

// Answers the window's dialogs from queues and records what was asked; a queued
// exception is thrown instead of answering.
class TScriptedDialogs final : public qt::TDialogs {
 public:
  struct TAnswer {
    std::optional<std::string> Path;
    bool Throw = false;
  };
  std::deque<TAnswer> Files, Folders;
  std::deque<bool> YesNo;
  std::deque<int> Choices;            // AskChoice's answers; none queued: its Escape answer
  std::function<void()> WhileAsking;  // runs while a question is open, before its answer
  std::vector<std::string> Texts;     // ShowText's, each "title\ntext"
  std::vector<std::string> Messages, Errors, ErrorDialogs, Questions, FolderTitles;

  std::optional<std::string> OpenFile(QWidget*, const std::string&) override { return Next(Files); }
  std::optional<std::string> BrowseForFolder(QWidget*, const std::string& Title,
                                             const std::string&) override {
    FolderTitles.push_back(Title);
    return Next(Folders);
  }
  void ShowMessage(QWidget*, const std::string& Text) override { Messages.push_back(Text); }
  void ShowError(QWidget*, const std::string& Text) override { Errors.push_back(Text); }
  void ShowErrorDialog(QWidget*, const std::string& Text) override { ErrorDialogs.push_back(Text); }
  bool AskYesNo(QWidget*, const std::string& Text) override {
    Questions.push_back(Text);
    if (WhileAsking) WhileAsking();
    if (YesNo.empty()) return false;
    const bool Answer = YesNo.front();
    YesNo.pop_front();
    return Answer;
  }

  int AskChoice(QWidget*, const std::string& Text, const std::vector<std::string>& Buttons, int,
                int Escape) override {
    std::string Asked = Text;
    for (const std::string& Button : Buttons) Asked += "|" + Button;
    Questions.push_back(Asked);
    if (WhileAsking) WhileAsking();
    if (Choices.empty()) return Escape;
    const int Answer = Choices.front();
    Choices.pop_front();
    return Answer;
  }
  void ShowText(QWidget*, const std::string& Title, const std::string& Text) override {
    Texts.push_back(Title + "\n" + Text);
  }

  bool NothingShown() const {
    return Messages.empty() && Errors.empty() && ErrorDialogs.empty() && Questions.empty();
  }

 private:
  static std::optional<std::string> Next(std::deque<TAnswer>& Queue) {
    if (Queue.empty()) return std::nullopt;
    const TAnswer Answer = Queue.front();
    Queue.pop_front();
    if (Answer.Throw) throw std::runtime_error("the dialog failed");
    return Answer.Path;
  }
};

// A test's path written with "/", in the system's own form ("\\" on Windows).
inline std::string Native(std::string Path) {
  for (char& C : Path)
    if (C == '/') C = platform::PathSeparator;
  return Path;
}

// Puts the stand-in tool into Folder as Name: a link to it on POSIX, a copy named Name.exe on
// Windows.
void PlaceTool(const std::string& Folder, const std::string& Name);

// The application object of the test program, made by its main.
qt::TApplication& App();

// Puts fresh scripted dialogs into the application and returns them.
TScriptedDialogs& FreshDialogs();

// A main window as the program starts it: laid out, then FormCreate.
std::unique_ptr<TFrmMain> StartWindow();

// Runs the event loop until Done answers true or Limit passes; returns Done().
bool RunLoopUntil(const std::function<bool()>& Done,
                  std::chrono::milliseconds Limit = std::chrono::seconds(10));

}  // namespace marlovent::testing
