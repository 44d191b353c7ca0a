// The window's Windows forms: the program's folder and the chosen output folder end in "\",
// and the encoder and the player receive their command lines with "\" paths, blanks and
// hanzi exactly as the templates write them. The stand-ins log the command line they got.
#include <gtest/gtest.h>
#include <windows.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "qt/Application.h"
#include "qt/Desktop.h"
#include "qt/Label.h"
#include "qt/Text.h"
#include "tests/helpers/ScopedPath.h"
#include "tests/helpers/TempDir.h"

namespace marlovent::testing {
namespace {

using Strings = std::vector<std::string>;

struct TFolderCase {
  const char* Name;
  const char* Given;     // what the path computation or the browser gives
  const char* Expected;  // what the window keeps
};

class Win32AppDirTest : public ::testing::TestWithParam<TFolderCase> {};

TEST_P(Win32AppDirTest, IsTheExecutablesFolderWithItsBackslash) {
  EXPECT_EQ(AppDirOf(GetParam().Given), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Win32AppDirTest,
    ::testing::Values(TFolderCase{"Folder", "D:\\Tools\\Conv\\prog.exe", "D:\\Tools\\Conv\\"},
                      TFolderCase{"DriveRoot", "D:\\prog.exe", "D:\\"},
                      TFolderCase{"Share", "\\\\server\\share\\m\\marlovent.exe",
                                  "\\\\server\\share\\m\\"},
                      TFolderCase{"BlanksAndHanzi", "C:\\Program Files\\视频 工具\\marlovent.exe",
                                  "C:\\Program Files\\视频 工具\\"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Win32AppDirTest, TheRunningProgramsFolderEndsInABackslash) {
  FreshDialogs();
  const std::unique_ptr<TFrmMain> Form = StartWindow();
  const std::string Exe = qt::TApplication::ExeName();
  ASSERT_GE(Exe.size(), 3u);
  EXPECT_EQ(Exe[1], ':') << Exe;  // a drive path, as Windows gives it
  EXPECT_EQ(Form->FAppDir, Exe.substr(0, Exe.rfind('\\') + 1));
}

class Win32ChooserTest : public ::testing::TestWithParam<TFolderCase> {};

TEST_P(Win32ChooserTest, TheChosenFolderEndsInOneBackslash) {
  TScriptedDialogs& Dialogs = FreshDialogs();
  const std::unique_ptr<TFrmMain> Form = StartWindow();
  Dialogs.Folders.push_back({GetParam().Given});
  Form->Button8->click();
  EXPECT_EQ(qt::FromQt(Form->edtSaveDir->text()), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Win32ChooserTest,
    ::testing::Values(TFolderCase{"DriveRoot", "C:\\", "C:\\"},
                      TFolderCase{"Folder", "D:\\Video", "D:\\Video\\"},
                      TFolderCase{"Share", "\\\\server\\share", "\\\\server\\share\\"},
                      TFolderCase{"BlanksAndHanzi", "E:\\输出 文件", "E:\\输出 文件\\"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// One source converted through the window; the command lines are compared byte for byte.
struct TCommandLineCase {
  const char* Name;
  const char* ToolsFolder;   // under the test's folder
  const char* SourceName;    // under the test's folder
  const char* OutputFolder;  // under the test's folder, as the browser gives it
  const char* OutputName;
};

class Win32CommandLineTest : public ::testing::TestWithParam<TCommandLineCase> {
 protected:
  static Strings Lines(const std::string& Path) {
    Strings Result;
    std::ifstream File(Path, std::ios::binary);
    for (std::string Line; std::getline(File, Line);) Result.push_back(Line);
    return Result;
  }

  TTempDir Temp{"win32-command-lines"};
  const std::string Root = Temp.Path() + "\\";
};

TEST_P(Win32CommandLineTest, ReachTheToolsAsTheTemplatesWriteThem) {
  const TCommandLineCase& Case = GetParam();
  const std::string Tools = Root + Case.ToolsFolder;
  const std::string Source = Root + Case.SourceName;
  const std::string Output = Root + Case.OutputFolder;
  std::filesystem::create_directories(Fs(Tools));
  std::filesystem::create_directories(Fs(Source.substr(0, Source.rfind('\\'))));
  for (const char* Tool : {"ffmpeg", "mplayer"}) PlaceTool(Tools, Tool);
  std::ofstream(Fs(Source)) << "mplayer: say ID_LENGTH=7\nffmpeg: say frame=1\n";

  TScriptedDialogs& Dialogs = FreshDialogs();
  const std::unique_ptr<TFrmMain> Form = StartWindow();
  Form->FAppDir = Tools;
  Dialogs.Files.push_back({Source});
  Form->btnAdd->click();
  Dialogs.Folders.push_back({Output});
  Form->Button8->click();
  Form->btnConvert->click();

  const std::string OutputFile = Output + "\\" + Case.OutputName;
  EXPECT_EQ(Lines(Tools + "commandlines.log"),
            (Strings{"\"" + Tools + "mplayer.exe\" -msglevel identify=6 -vo none -ao none \"" +
                         Source + "\" 2>&1 |grep ID_LENGTH",
                     "\"" + Tools + "ffmpeg.exe\" -i \"" + Source +
                         "\" -vcodec mpeg4 -f 3gp  -b 120K -r 14.985 -s 176x144 -ar 8000 -ab "
                         "12.2K -ac 1 -y \"" +
                         OutputFile + "\""}));
  EXPECT_TRUE(std::filesystem::exists(Fs(OutputFile))) << OutputFile;
  EXPECT_TRUE(Dialogs.Errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Win32CommandLineTest,
    ::testing::Values(
        TCommandLineCase{"Plain", "tools\\", "in\\clip.rmvb", "out", "clip.3GP"},
        TCommandLineCase{"Blanks", "my tools\\", "my videos\\a clip.rm", "my output", "a clip.3GP"},
        TCommandLineCase{"Hanzi", "工具\\", "视频\\片段.RMVB", "输出", "片段.3GP"},
        TCommandLineCase{"NewFolders", "tools\\", "in\\x.rm", "新 的\\两层", "x.3GP"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The desktop around a batch: a power request keeps the system awake during the batch and is
// cleared at its end; once the shell has made the window's task-bar button, ITaskbarList3 shows
// the batch's progress and takes it off at the end; a tray icon's message tells a user who is
// elsewhere. Wine's shell shows none of it: the calls are made and succeed, and nothing waits.
TEST(Win32DesktopTest, ABatchKeepsTheSystemAwakeShowsItsProgressAndEndsWithANotice) {
  TTempDir Temp{"win32-desktop"};
  const std::string Root = Temp.Path() + "\\";
  const TScopedPath NoRealTools(Root);
  const std::string Tools = Root + "tools\\";
  std::filesystem::create_directories(Fs(Tools));
  for (const char* Tool : {"ffmpeg", "mplayer"}) PlaceTool(Tools, Tool);
  const std::string Good = Root + "good.rm", Bad = Root + "bad.rm";
  std::ofstream(Fs(Good)) << "mplayer: say ID_LENGTH=4\n"
                             "ffmpeg: say ffmpeg_release_time=1=ffmpeg_release_time\n"
                             "ffmpeg: sleep 300\n"
                             "ffmpeg: say ffmpeg_release_time=3=ffmpeg_release_time\n"
                             "ffmpeg: sleep 300\n";
  std::ofstream(Fs(Bad)) << "mplayer: say ID_LENGTH=4\nffmpeg: exit 1\n";

  TScriptedDialogs& Dialogs = FreshDialogs();
  const std::unique_ptr<TFrmMain> Form = StartWindow();
  Form->FAppDir = Tools;
  for (const std::string& Source : {Good, Bad}) {
    Dialogs.Files.push_back({Source});
    Form->btnAdd->click();
  }
  Dialogs.Folders.push_back({Root + "out"});
  Form->Button8->click();
  // What the shell sends once the window's task-bar button exists (Wine's shell does not).
  const auto Window = reinterpret_cast<HWND>(Form->winId());
  ::SendMessageW(Window, ::RegisterWindowMessageW(L"TaskbarButtonCreated"), 0, 0);

  bool AwakeWhileEncoding = false, ShownWhileEncoding = false;
  QTimer Sampler;
  QObject::connect(&Sampler, &QTimer::timeout, [&] {
    if (!Form->CommandRunner1->IsRunning()) return;
    const qt::TDesktop::TState State = Form->FDesktop->State();
    AwakeWhileEncoding = AwakeWhileEncoding || State.KeptAwake;
    ShownWhileEncoding = ShownWhileEncoding || State.ProgressShown;
  });
  Sampler.start(5);
  const auto Start = std::chrono::steady_clock::now();
  Form->btnConvert->click();
  const auto Took = std::chrono::steady_clock::now() - Start;
  Sampler.stop();

  EXPECT_LT(Took, std::chrono::seconds(20));
  EXPECT_EQ(qt::FromQt(Form->lblInfo->text()), "转换完成，1 个失败");
  EXPECT_TRUE(AwakeWhileEncoding);
  EXPECT_TRUE(ShownWhileEncoding);
  const qt::TDesktop::TState After = Form->FDesktop->State();
  EXPECT_FALSE(After.KeptAwake);
  EXPECT_FALSE(After.ProgressShown);
  EXPECT_EQ(After.Notices, 1);  // the window was not the active one
  EXPECT_TRUE(Dialogs.NothingShown());
}

}  // namespace
}  // namespace marlovent::testing
