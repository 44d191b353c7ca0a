// The conversion workflow through the window: adding (with the probe), the queue's
// buttons, the batch, dropping files and closing while a child runs. The encoder and the
// player are the test suite's stand-ins (helpers/FakeTool.cpp), put into the program's
// folder; each source file says what they do with it.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "WindowTestSupport.h"
#include "qt/Label.h"
#include "qt/ProgressBar.h"
#include "qt/Text.h"
#include "qt/VirtualListView.h"
#include "tests/helpers/ScopedPath.h"
#include "tests/helpers/TempDir.h"
#include "ui/CommandLineOptions.h"

namespace marlovent::testing {
namespace {

namespace fs = std::filesystem;
using qt::FromQt;
using qt::ToQt;
using Strings = std::vector<std::string>;

class WorkflowTest : public ::testing::Test {
 protected:
  // Only the stand-ins in the program's folder, never a real tool on PATH.
  WorkflowTest() : NoRealTools(Root) {}
  void SetUp() override {
    Tools = Root + Native("/程序 folder/");
    Sources = Root + Native("/sources/");
    fs::create_directories(Fs(Tools));
    fs::create_directories(Fs(Sources));
    for (const char* Name : {"ffmpeg", "mplayer"}) PlaceTool(Tools, Name);
    Dialogs = &FreshDialogs();
    Form = StartWindow();
    Form->FAppDir = Tools;
  }
  void TearDown() override { Form.reset(); }

  // A source file whose lines tell the stand-ins what to do.
  std::string Source(const std::string& Name, const std::string& Script) {
    std::string Path = Sources + Name;
    std::ofstream(Path) << Script;
    return Path;
  }
  void Add(const std::string& Path) {
    Dialogs->Files.push_back({Path});
    Form->btnAdd->click();
  }
  void ChooseOutput(const std::string& Folder) {
    Dialogs->Folders.push_back({Folder});
    Form->Button8->click();
  }
  // The stand-in in the program's folder under the tool's name.
  std::string Tool(const std::string& Name) const { return Tools + platform::ExecutableName(Name); }
  // Each start of a stand-in: its arguments.
  std::vector<Strings> Calls(const std::string& Tool) const {
    std::vector<Strings> Result;
    std::ifstream Log(Tools + "calls.log");
    for (std::string Line; std::getline(Log, Line);) {
      Strings Arguments;
      std::stringstream Fields(Line);
      for (std::string Field; std::getline(Fields, Field, '\x1f');) Arguments.push_back(Field);
      if (!Arguments.empty() && Arguments[0] == this->Tool(Tool)) Result.push_back(Arguments);
    }
    return Result;
  }
  std::string Cell(int Row, int Column) const {
    const auto* Model = Form->lvwFiles->model();
    return FromQt(Model->data(Model->index(Row, Column)).toString());
  }
  // The row's tooltip without its last line "用时 m:ss", which Took gives.
  std::string Tip(int Row) const {
    const std::string Whole = WholeTip(Row);
    const std::size_t Took = Whole.rfind("用时 ");
    if (Took == std::string::npos) return Whole;
    return Whole.substr(0, Took > 0 ? Took - 1 : 0);
  }
  std::string Took(int Row) const {
    const std::string Whole = WholeTip(Row);
    const std::size_t At = Whole.rfind("用时 ");
    return At == std::string::npos ? std::string() : Whole.substr(At);
  }
  std::string WholeTip(int Row) const {
    const auto* Model = Form->lvwFiles->model();
    return FromQt(Model->data(Model->index(Row, 0), Qt::ToolTipRole).toString());
  }
  Strings Column(int Index) const {
    Strings Result;
    for (int Row = 0; Row < Form->lvwFiles->ItemCount(); ++Row) Result.push_back(Cell(Row, Index));
    return Result;
  }
  std::string Label() const { return FromQt(Form->lblInfo->text()); }
  static std::string Contents(const std::string& Path) {
    std::ifstream File(Path);
    return std::string(std::istreambuf_iterator<char>(File), {});
  }
  bool ControlsEnabled() const {
    return Form->GroupBox1->isEnabled() && Form->GroupBox3->isEnabled() &&
           Form->Panel2->isEnabled() && Form->GroupBox5->isEnabled() &&
           Form->GroupBox6->isEnabled() && Form->lvwFiles->isEnabled() &&
           Form->btnConvert->isEnabled() && FromQt(Form->btnConvert->text()) == "立即转换";
  }
  // During a batch: the queue's buttons, the settings and the folder are off; the list stays
  // live for its menu, and the convert button stops the batch.
  bool ControlsDisabled() const {
    return !Form->GroupBox1->isEnabled() && !Form->Panel2->isEnabled() &&
           !Form->btnAdd->isEnabled() && !Form->GroupBox5->isEnabled() &&
           !Form->cmbVideoKbps->isEnabled() && !Form->GroupBox6->isEnabled() &&
           Form->lvwFiles->isEnabled() && Form->btnConvert->isEnabled() &&
           FromQt(Form->btnConvert->text()) == "停止转换";
  }
  // Runs Check every few milliseconds while the handler under test waits.
  void WhileWaiting(const std::function<void()>& Check) {
    Sampler = std::make_unique<QTimer>();
    QObject::connect(Sampler.get(), &QTimer::timeout, Check);
    Sampler->start(5);
  }

  TTempDir Temp{"workflow"};
  const std::string Root = Temp.Path();
  const TScopedPath NoRealTools;
  std::string Tools, Sources;
  TScriptedDialogs* Dialogs = nullptr;
  std::unique_ptr<TFrmMain> Form;
  std::unique_ptr<QTimer> Sampler;
};

TEST_F(WorkflowTest, AddMeasuresTheFileAndAppendsItAtTheEnd) {
  const std::string A =
      Source("a clip.rmvb", "mplayer: say ID_VIDEO_ID=0\nmplayer: say ID_LENGTH=12.75\n");
  const std::string B = Source("b.RM", "mplayer: say no answer at all\n");
  Form->ProgressBar1->setValue(40);
  Form->lblInfo->setText(QStringLiteral("转换完成"));
  Add(A);
  EXPECT_EQ(Form->ProgressBar1->value(), 0);
  EXPECT_EQ(Label(), "准备就绪");
  Add(B);
  Add(A);  // the same file twice gives two entries

  ASSERT_EQ(Form->FFileList->size(), 3u);
  EXPECT_EQ(Form->GetFileInfo(0).Duration, 12);
  EXPECT_EQ(Form->GetFileInfo(1).Duration, 0);
  EXPECT_EQ(Column(0), (Strings{A, B, A}));
  EXPECT_EQ(Column(1), (Strings{"准备就绪", "准备就绪", "准备就绪"}));
  EXPECT_TRUE(Form->btnAdd->isEnabled());
  ASSERT_EQ(Calls("mplayer").size(), 3u);
  EXPECT_EQ(Calls("mplayer")[0], (Strings{Tool("mplayer"), "-msglevel", "identify=6", "-vo", "none",
                                          "-ao", "none", A, "2>&1", "|grep", "ID_LENGTH"}));
  EXPECT_TRUE(Dialogs->NothingShown());
}

TEST_F(WorkflowTest, CancelledAddChangesNothing) {
  Form->ProgressBar1->setValue(30);
  Form->lblInfo->setText(QStringLiteral("转换完成"));
  Dialogs->Files.push_back({std::nullopt});
  Form->btnAdd->click();
  EXPECT_TRUE(Form->FFileList->empty());
  EXPECT_EQ(Form->ProgressBar1->value(), 30);
  EXPECT_EQ(Label(), "转换完成");
  EXPECT_TRUE(Calls("mplayer").empty());
}

TEST_F(WorkflowTest, ANumberWithTwoPointsCountsAsNoAnswerAndTheFileIsQueued) {
  // No ffprobe here: the length stays 0.
  const std::string Ok = Source("ok.rm", "mplayer: say ID_LENGTH=3\n");
  const std::string Bad = Source("bad.rm", "mplayer: say ID_LENGTH=1.2.3\n");
  Add(Ok);
  Add(Bad);
  EXPECT_TRUE(Dialogs->NothingShown());
  EXPECT_EQ(Column(0), (Strings{Ok, Bad}));
  EXPECT_EQ(Form->GetFileInfo(0).Duration, 3);
  EXPECT_EQ(Form->GetFileInfo(1).Duration, 0);
  EXPECT_EQ(Label(), "准备就绪");
  EXPECT_TRUE(Form->btnAdd->isEnabled());
}

TEST_F(WorkflowTest, TheProbeEndsAtTheAnswerAndKeepsTheAddButtonOffMeanwhile) {
  // The player would go on for a minute after its answer; the answer ends the probe.
  const std::string A = Source(
      "a.rm",
      "mplayer: sleep 200\nmplayer: put ID_LENGTH=7.9\nmplayer: say\nmplayer: sleep 60000\n");
  bool SeenOff = false;
  WhileWaiting([&] { SeenOff = SeenOff || !Form->btnAdd->isEnabled(); });
  const auto Start = std::chrono::steady_clock::now();
  Add(A);
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(20));
  EXPECT_TRUE(SeenOff);
  EXPECT_TRUE(Form->btnAdd->isEnabled());
  EXPECT_EQ(Form->GetFileInfo(0).Duration, 7);
  EXPECT_FALSE(Form->CommandRunner2->IsRunning());
}

TEST_F(WorkflowTest, ASilentPlayerIsStoppedAtTheBoundAndGivesZero) {
  Form->FWorkflow->ProbeBound = std::chrono::milliseconds(300);
  const auto Start = std::chrono::steady_clock::now();
  Add(Source("silent.rm", "mplayer: say ID_VIDEO_ID=0\nmplayer: hang\n"));
  EXPECT_GE(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(300));
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(10));
  ASSERT_EQ(Form->FFileList->size(), 1u);
  EXPECT_EQ(Form->GetFileInfo(0).Duration, 0);
  EXPECT_FALSE(Form->CommandRunner2->IsRunning());
  EXPECT_TRUE(Form->btnAdd->isEnabled());
}

TEST_F(WorkflowTest, AnAnswerWithoutALineEndIsFoundAfterThePlayerEnds) {
  Add(Source("a.rm", "mplayer: put ID_LENGTH=21.00\n"));
  EXPECT_EQ(Form->GetFileInfo(0).Duration, 21);
}

TEST_F(WorkflowTest, APlayerThatCannotStartGivesZeroAtOnce) {
  // Found, but no program that can run.
  fs::remove(Fs(Tool("mplayer")));
  std::ofstream(Tool("mplayer")) << "not a program";
  fs::permissions(Fs(Tool("mplayer")), fs::perms::owner_all);
  const TScopedPath NoTools(Root);
  const auto Start = std::chrono::steady_clock::now();
  Add(Source("a.rm", "mplayer: say ID_LENGTH=5\n"));
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(20));
  ASSERT_EQ(Form->FFileList->size(), 1u);
  EXPECT_EQ(Form->GetFileInfo(0).Duration, 0);
  EXPECT_EQ(Cell(0, 1), "准备就绪");
}

TEST_F(WorkflowTest, WithoutThePlayerFfprobeMeasuresAndWithoutEitherTheLabelSaysWhy) {
  const std::string Script = "mplayer: say ID_LENGTH=5\nffprobe: say duration=95.400000\n";
  struct {
    const char* What;
    bool Player, Prober;
    std::int32_t Duration;
    std::size_t PlayerCalls, ProberCalls;
  } const Cases[] = {
      {"both: the player first", true, true, 5, 1, 0},
      {"no player", false, true, 95, 0, 1},
      {"neither", false, false, 0, 0, 0},
  };
  const TScopedPath NoTools(Root);
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    fs::remove(Fs(Tools + "calls.log"));
    fs::remove(Fs(Tool("mplayer")));
    fs::remove(Fs(Tool("ffprobe")));
    if (Case.Player) PlaceTool(Tools, "mplayer");
    if (Case.Prober) PlaceTool(Tools, "ffprobe");
    Form->btnClearClick();
    const std::string A = Source("a.rm", Script);
    Add(A);
    ASSERT_EQ(Form->FFileList->size(), 1u);
    EXPECT_EQ(Form->GetFileInfo(0).Duration, Case.Duration);
    EXPECT_EQ(Calls("mplayer").size(), Case.PlayerCalls);
    ASSERT_EQ(Calls("ffprobe").size(), Case.ProberCalls);
    if (Case.ProberCalls > 0) {
      EXPECT_EQ(Calls("ffprobe")[0],
                (Strings{Tool("ffprobe"), "-v", "error", "-show_entries", "format=duration", "-of",
                         "default=noprint_wrappers=1", A}));
    }
    if (Case.Player || Case.Prober) {
      EXPECT_EQ(Label(), "准备就绪");
    } else {
      EXPECT_EQ(Label(), "找不到程序 " + platform::ExecutableName("mplayer") + " 和 " +
                             platform::ExecutableName("ffprobe") + "（已在程序所在的文件夹 " +
                             Tools + " 和 PATH（" + Root + "）中查找），无法测量文件的长度");
    }
  }
  // ffprobe's answer for a file without a known length.
  PlaceTool(Tools, "ffprobe");
  Form->btnClearClick();
  Add(Source("unknown.rm", "ffprobe: say duration=N/A\n"));
  EXPECT_EQ(Form->GetFileInfo(0).Duration, 0);
}

TEST_F(WorkflowTest, WhereThePlayerGivesNoLengthFfprobeMeasuresAndElseItIsZero) {
  struct {
    const char* What;
    const char* PlayerSays;
    bool Prober;
    std::int32_t Duration;
  } const Cases[] = {
      {"no answer, as for a source without sound", "say ID_VIDEO_ID=0", true, 300},
      {"an answer that is no number", "say ID_LENGTH=1.2.3", true, 300},
      {"an answer under a second", "say ID_LENGTH=0.00", true, 300},
      {"no answer, no ffprobe", "say ID_VIDEO_ID=0", false, 0},
      {"no number, no ffprobe", "say ID_LENGTH=1.2.3", false, 0},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    fs::remove(Fs(Tools + "calls.log"));
    fs::remove(Fs(Tool("ffprobe")));
    if (Case.Prober) PlaceTool(Tools, "ffprobe");
    Form->btnClearClick();
    const std::string A = Source(
        "a.rm", std::string("mplayer: ") + Case.PlayerSays + "\nffprobe: say duration=300.5\n");
    Add(A);
    ASSERT_EQ(Form->FFileList->size(), 1u);
    EXPECT_EQ(Cell(0, 0), A);
    EXPECT_EQ(Form->GetFileInfo(0).Duration, Case.Duration);
    EXPECT_EQ(Label(), "准备就绪");
    EXPECT_TRUE(Dialogs->NothingShown());
    // The player's command line as ever, and then ffprobe's.
    ASSERT_EQ(Calls("mplayer").size(), 1u);
    EXPECT_EQ(Calls("mplayer")[0],
              (Strings{Tool("mplayer"), "-msglevel", "identify=6", "-vo", "none", "-ao", "none", A,
                       "2>&1", "|grep", "ID_LENGTH"}));
    ASSERT_EQ(Calls("ffprobe").size(), Case.Prober ? 1u : 0u);
    if (Case.Prober) {
      EXPECT_EQ(Calls("ffprobe")[0],
                (Strings{Tool("ffprobe"), "-v", "error", "-show_entries", "format=duration", "-of",
                         "default=noprint_wrappers=1", A}));
    }
  }
}

TEST_F(WorkflowTest, FfprobeIsBoundLikeThePlayerAndNotRunAfterAClose) {
  PlaceTool(Tools, "ffprobe");
  Form->FWorkflow->ProbeBound = std::chrono::milliseconds(500);
  const auto Start = std::chrono::steady_clock::now();
  Add(Source("silent.rm", "mplayer: hang\nffprobe: hang\n"));
  EXPECT_GE(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(1000));
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(10));
  ASSERT_EQ(Form->FFileList->size(), 1u);
  EXPECT_EQ(Form->GetFileInfo(0).Duration, 0);
  EXPECT_EQ(Calls("ffprobe").size(), 1u);
  EXPECT_FALSE(Form->CommandRunner2->IsRunning());

  // A close while the player runs ends the add there.
  fs::remove(Fs(Tools + "calls.log"));
  Form->FWorkflow->ProbeBound = std::chrono::seconds(50);
  QTimer::singleShot(200, Form.get(), [&] { Form->close(); });
  Add(Source("hangs.rm", "mplayer: hang\nffprobe: say duration=300\n"));
  EXPECT_TRUE(Calls("ffprobe").empty());
  EXPECT_FALSE(Form->CommandRunner2->IsRunning());
  EXPECT_TRUE(RunLoopUntil([&] { return Form->FFileList == nullptr; }));
}

// "清空" during an add of many files drops those not yet measured and stops the probe of the
// one measured now: a hung player no longer holds the window for its bound each.
TEST_F(WorkflowTest, ClearingDuringAnAddStopsIt) {
  std::vector<std::string> Files;
  for (const char* Name : {"a.rm", "b.rm", "c.rm"})
    Files.push_back(Source(Name, "mplayer: hang\n"));
  QTimer::singleShot(200, Form.get(), [&] { Form->btnClear->click(); });
  const auto Start = std::chrono::steady_clock::now();
  Form->AddFiles(Files);
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(20));
  EXPECT_TRUE(Form->FFileList->empty());
  EXPECT_EQ(Calls("mplayer").size(), 1u);
  EXPECT_FALSE(Form->CommandRunner2->IsRunning());
  EXPECT_TRUE(Form->btnAdd->isEnabled());
  // The next add works as ever.
  Add(Source("d.rm", "mplayer: say ID_LENGTH=4\n"));
  ASSERT_EQ(Form->FFileList->size(), 1u);
  EXPECT_EQ(Form->GetFileInfo(0).Duration, 4);
}

TEST_F(WorkflowTest, DeleteClearAndMovesFollowTheSelection) {
  for (const char* Name : {"A.rm", "B.rm", "C.rm"}) Add(Source(Name, ""));
  const std::string A = Sources + "A.rm", B = Sources + "B.rm", C = Sources + "C.rm";
  auto* View = Form->lvwFiles;

  // Nothing selected: nothing happens.
  View->SetItemIndex(-1);
  Form->btnDelete->click();
  Form->btnMoveToUpClick();
  Form->btnMoveToDownClick();
  EXPECT_EQ(Column(0), (Strings{A, B, C}));

  View->SetItemIndex(2);
  Form->btnMoveToUpClick();
  EXPECT_EQ(Column(0), (Strings{A, C, B}));
  EXPECT_EQ(View->ItemIndex(), 2);
  Form->btnMoveToUpClick();
  EXPECT_EQ(Column(0), (Strings{A, B, C}));
  Form->btnMoveToDownClick();  // the last row stays
  EXPECT_EQ(Column(0), (Strings{A, B, C}));
  View->SetItemIndex(0);
  Form->btnMoveToUpClick();  // the first row stays
  Form->btnMoveToDownClick();
  EXPECT_EQ(Column(0), (Strings{B, A, C}));
  EXPECT_EQ(View->ItemIndex(), 0);

  View->SetItemIndex(1);
  Form->btnDelete->click();
  EXPECT_EQ(Column(0), (Strings{B, C}));
  EXPECT_EQ(Form->FFileList->size(), 2u);

  Form->btnClear->click();
  EXPECT_TRUE(Form->FFileList->empty());
  EXPECT_EQ(View->ItemCount(), 0);
  Form->btnClear->click();
  Form->btnDelete->click();
  EXPECT_TRUE(Dialogs->NothingShown());
}

TEST_F(WorkflowTest, ConvertWithoutAFolderOnlyAsksForOne) {
  Add(Source("a.rm", ""));
  Form->btnConvert->click();
  EXPECT_EQ(Dialogs->Messages, (Strings{"请选择保存的文件夹"}));
  EXPECT_TRUE(Calls("ffmpeg").empty());
  EXPECT_EQ(Cell(0, 1), "准备就绪");
  EXPECT_TRUE(ControlsEnabled());
}

TEST_F(WorkflowTest, AnEmptyQueueStillMakesTheFolderAndEnds) {
  const std::string Out = Root + Native("/out/two/");
  ChooseOutput(Root + Native("/out/two"));
  Form->ProgressBar1->setValue(50);
  Form->btnConvert->click();
  EXPECT_TRUE(fs::is_directory(Fs(Out)));
  EXPECT_EQ(Label(), "转换完成");
  EXPECT_EQ(Form->ProgressBar1->value(), 0);
  EXPECT_TRUE(ControlsEnabled());
  EXPECT_TRUE(Calls("ffmpeg").empty());
}

TEST_F(WorkflowTest, AFolderThatCannotBeMadeStopsTheBatchBeforeItStarts) {
  std::ofstream(Root + Native("/plain")) << "x";
  Add(Source("a.rm", ""));
  ChooseOutput(Root + Native("/plain/out"));
  Form->btnConvert->click();
  EXPECT_EQ(
      Dialogs->ErrorDialogs,
      (Strings{"建立目录：" + Root + Native("/plain/out/出错！\r\n\r\n请检查目录名是否正确。")}));
  ASSERT_EQ(Dialogs->Errors.size(), 1u);  // the failure's own message follows
  EXPECT_NE(Dialogs->Errors[0].find("I/O error"), std::string::npos);
  EXPECT_TRUE(Calls("ffmpeg").empty());
  EXPECT_EQ(Label(), "准备就绪");
  EXPECT_TRUE(ControlsEnabled());
}

TEST_F(WorkflowTest, TheBatchConvertsInQueueOrderAndShowsItsProgress) {
  const std::string A = Source(
      "a.rm", "mplayer: say ID_LENGTH=10\nffmpeg: say ffmpeg_release_time=2=ffmpeg_release_time\n");
  const std::string B = Source("b c.RMVB",
                               "mplayer: say ID_LENGTH=10\n"
                               "ffmpeg: say ffmpeg_release_time=4.5=ffmpeg_release_time\n"
                               "ffmpeg: sleep 400\n"
                               "ffmpeg: say ffmpeg_release_time=99=ffmpeg_release_time\n"
                               "ffmpeg: sleep 400\n");
  const std::string C = Source(
      "c.rm", "mplayer: say ID_LENGTH=0\nffmpeg: say size= 1kB time=00:00:03.00 bitrate=1\n");
  for (const auto& Path : {A, B, C}) Add(Path);
  const std::string Out = Root + Native("/输出/");
  ChooseOutput(Root + Native("/输出"));

  std::vector<Strings> StatusesDuringB;
  std::vector<int> PositionsDuringB;
  bool LockedDuringB = true;
  WhileWaiting([&] {
    if (Label() != "正在转换 " + B) return;
    StatusesDuringB.push_back(Column(1));
    PositionsDuringB.push_back(Form->ProgressBar1->value());
    LockedDuringB = LockedDuringB && ControlsDisabled() && Form->ProgressBar1->maximum() == 10;
  });
  Form->btnConvert->click();
  Sampler.reset();

  ASSERT_FALSE(StatusesDuringB.empty());
  for (const Strings& Statuses : StatusesDuringB) {
    EXPECT_EQ(Statuses[0], "完成");
    EXPECT_EQ(Statuses[1].rfind("转换中 ", 0), 0u) << Statuses[1];
    EXPECT_EQ(Statuses[2], "准备就绪");
  }
  // 4.5 of 10 reads 40%, and 99 of 10 at most 100%.
  EXPECT_NE(std::find(StatusesDuringB.begin(), StatusesDuringB.end(),
                      Strings{"完成", "转换中 40%", "准备就绪"}),
            StatusesDuringB.end());
  EXPECT_TRUE(LockedDuringB);
  // 4.5 rounds to 4; 99 shows as the full bar.
  EXPECT_NE(std::find(PositionsDuringB.begin(), PositionsDuringB.end(), 4), PositionsDuringB.end());
  EXPECT_NE(std::find(PositionsDuringB.begin(), PositionsDuringB.end(), 10),
            PositionsDuringB.end());

  const auto Encoded = Calls("ffmpeg");
  ASSERT_EQ(Encoded.size(), 3u);
  EXPECT_EQ(Encoded[0],
            (Strings{Tool("ffmpeg"), "-i",  A,        "-vcodec", "mpeg4",      "-f",  "3gp",  "-b",
                     "120K",         "-r",  "14.985", "-s",      "176x144",    "-ar", "8000", "-ab",
                     "12.2K",        "-ac", "1",      "-y",      Out + "a.3GP"}));
  EXPECT_EQ(Encoded[1][2], B);
  EXPECT_EQ(Encoded[1][20], Out + "b c.3GP");
  EXPECT_EQ(Encoded[2][20], Out + "c.3GP");
  for (const char* Name : {"a.3GP", "b c.3GP", "c.3GP"})
    EXPECT_TRUE(fs::exists(Fs(Out + Name))) << Name;

  EXPECT_EQ(Column(1), (Strings{"完成", "完成", "完成"}));
  EXPECT_EQ(Label(), "转换完成");
  EXPECT_EQ(Form->ProgressBar1->value(), 0);
  EXPECT_TRUE(ControlsEnabled());
  EXPECT_TRUE(Dialogs->NothingShown());
}

TEST_F(WorkflowTest, TheChosenSettingsReachTheEncoder) {
  Add(Source("a.rm", ""));
  ChooseOutput(Root + Native("/out"));
  Form->cmbVideoKbps->setCurrentIndex(Form->cmbVideoKbps->findText(QStringLiteral("256K")));
  Form->cmbVideoFrame->setCurrentIndex(Form->cmbVideoFrame->findText(QStringLiteral("25.000")));
  Form->cmbVideoSize->setCurrentIndex(Form->cmbVideoSize->findText(QStringLiteral("320x240")));
  Form->btnConvert->click();
  const auto Encoded = Calls("ffmpeg");
  ASSERT_EQ(Encoded.size(), 1u);
  EXPECT_EQ(Strings(Encoded[0].begin() + 7, Encoded[0].end() - 1),
            (Strings{"-b", "256K", "-r", "25.000", "-s", "320x240", "-ar", "8000", "-ab", "12.2K",
                     "-ac", "1", "-y"}));
}

TEST_F(WorkflowTest, AFailedEntryIsMarkedAndTheBatchGoesOn) {
  const std::string Bad = Source("bad.rm",
                                 "ffmpeg: say Input #0, rm\nffmpeg: say Unknown encoder "
                                 "'libopencore_amrnb'\nffmpeg: exit 1\n");
  const std::string Good = Source("good.rm", "");
  Add(Bad);
  Add(Sources + "missing.rm");  // the stand-ins cannot read it
  Add(Good);
  ChooseOutput(Root + Native("/out"));
  Form->btnConvert->click();
  EXPECT_EQ(Column(1), (Strings{"失败", "失败", "完成"}));
  EXPECT_EQ(Tip(0), "Unknown encoder 'libopencore_amrnb'");
  EXPECT_EQ(Tip(1), Sources + "missing.rm: No such file or directory");
  EXPECT_EQ(Tip(2), "");
  EXPECT_EQ(Label(), "转换完成，2 个失败");
  EXPECT_TRUE(ControlsEnabled());

  // A second batch, of only the entries not done, that succeeds clears the reason.
  std::ofstream(Bad) << "";
  Dialogs->Choices = {0};
  Form->btnConvert->click();
  EXPECT_EQ(Cell(0, 1), "完成");
  EXPECT_EQ(Tip(0), "");
  EXPECT_EQ(Label(), "转换完成，1 个失败");
}

TEST_F(WorkflowTest, AnEncoderThatCannotStartFailsEveryEntryWithItsReason) {
  struct {
    const char* What;
    const char* EncoderContent;  // nullptr: no encoder anywhere
    std::string Reason;
  } const Cases[] = {
      {"missing", nullptr,
       "找不到程序 " + platform::ExecutableName("ffmpeg") + "（已在程序所在的文件夹 " + Tools +
           " 和 PATH（" + Root + "）中查找）"},
      {"not a program",
       "\x7f"
       "ELF broken",
       "\"" + Tool("ffmpeg") + "\""},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Form->btnClearClick();
    Add(Source("a.rm", ""));
    Add(Source("b.rm", ""));
    fs::remove(Fs(Tool("ffmpeg")));
    if (Case.EncoderContent) {
      std::ofstream(Tool("ffmpeg")) << Case.EncoderContent;
      fs::permissions(Fs(Tool("ffmpeg")), fs::perms::owner_all);
    }
    const TScopedPath NoTools(Root);
    ChooseOutput(Root + Native("/out"));
    Form->btnConvert->click();
    EXPECT_EQ(Column(1), (Strings{"失败", "失败"}));
    EXPECT_EQ(Tip(0).find(Case.Reason), 0u) << Tip(0);
    EXPECT_EQ(Label(), "转换完成，2 个失败");
    EXPECT_TRUE(ControlsEnabled());
  }
}

// A failed run leaves nothing that looks like a result, and an earlier file of the same name (the
// result of yesterday's conversion) is back in place; a run that succeeds replaces it.
TEST_F(WorkflowTest, AFailedRunLeavesNoOutputAndPutsTheEarlierFileBack) {
  struct {
    const char* Name;
    const char* Script;  // what the stand-in encoder does after it wrote "partial"
    const char* Before;  // the output file's content before the batch; nullptr: none
    const char* After;   // its content after the batch; nullptr: none
  } const Cases[] = {
      {"exits.rm", "ffmpeg: say Error closing file: No space left on device\nffmpeg: exit 1\n",
       nullptr, nullptr},
      {"full.rm", "ffmpeg: say Error writing trailer: No space left on device\nffmpeg: exit 1\n",
       "older result\n", "older result\n"},
      {"killed.rm", "ffmpeg: die 9\n", "older result\n", "older result\n"},
      {"fine.rm", "", "older result\n", "partial\ncomplete\n"},
  };
  const std::string Out = Root + Native("/out/");
  fs::create_directories(Fs(Out));
  for (const auto& Case : Cases) {
    Add(Source(Case.Name, Case.Script));
    const std::string Output = Out + fs::path(Case.Name).stem().string() + ".3GP";
    if (Case.Before) std::ofstream(Output) << Case.Before;
  }
  // A source the encoder cannot read: it fails before it opens its output.
  Add(Sources + "unreadable.rm");
  std::ofstream(Out + "unreadable.3GP") << "older result\n";
  ChooseOutput(Out);
  Form->btnConvert->click();

  EXPECT_EQ(Column(1), (Strings{"失败", "失败", "失败", "完成", "失败"}));
  EXPECT_EQ(Tip(0), "Error closing file: No space left on device");
#ifdef _WIN32
  EXPECT_EQ(Tip(2), "编码器退出代码 137");  // no signals: the stand-in ends itself with 128 + 9
#else
  EXPECT_EQ(Tip(2), "编码器被信号 9 终止");
#endif
  for (const auto& Case : Cases) {
    const std::string Output = Out + fs::path(Case.Name).stem().string() + ".3GP";
    EXPECT_EQ(fs::exists(Fs(Output)), Case.After != nullptr) << Output;
    if (Case.After) {
      EXPECT_EQ(Contents(Output), Case.After) << Output;
    }
  }
  EXPECT_EQ(Contents(Out + "unreadable.3GP"), "older result\n");
  // Nothing is left aside.
  for (const auto& File : fs::directory_iterator(Fs(Out)))
    EXPECT_EQ(File.path().extension(), ".3GP") << File.path();
}

TEST_F(WorkflowTest, ABatchNeverOverwritesItsOwnResults) {
  const std::string Other = Root + Native("/other/");
  fs::create_directories(Fs(Other));
  const std::string A = Source("a.rm", ""), B = Source("a.rmvb", "");
  const std::string C = Other + "a.rm";
  std::ofstream(C) << "";
  for (const auto& Path : {A, B, C, A}) Add(Path);
  const std::string Out = Root + Native("/out/");
  fs::create_directories(Fs(Out));
  std::ofstream(Out + "a.3GP") << "from before the batch\n";
  ChooseOutput(Out);
  Form->btnConvert->click();

  EXPECT_EQ(Column(1), (Strings{"完成", "完成", "完成", "完成"}));
  // The same source again writes its own file again.
  const Strings Written{Out + "a.3GP", Out + "a (2).3GP", Out + "a (3).3GP", Out + "a.3GP"};
  const auto Encoded = Calls("ffmpeg");
  ASSERT_EQ(Encoded.size(), 4u);
  for (std::size_t I = 0; I < Encoded.size(); ++I) EXPECT_EQ(Encoded[I].back(), Written[I]);
  for (const auto& Path : Written) EXPECT_EQ(Contents(Path), "partial\ncomplete\n") << Path;
  EXPECT_EQ(Tip(0), "");
  EXPECT_EQ(Tip(1), "输出文件：" + Out + "a (2).3GP");
  EXPECT_EQ(Tip(2), "输出文件：" + Out + "a (3).3GP");
  EXPECT_EQ(Tip(3), "");

  // The next batch starts afresh: its first entry takes the usual name again.
  Form->btnConvertClick();
  EXPECT_EQ(Calls("ffmpeg")[4].back(), Out + "a.3GP");
  EXPECT_EQ(Calls("ffmpeg")[5].back(), Out + "a (2).3GP");
}

// A source may stand in the queue under any name, a .3GP too: no output is ever written over
// it, however the output folder names its folder.
TEST_F(WorkflowTest, AQueuedSourceIsNeverWrittenOver) {
  const std::string Same = Root + Native("/same/");
  fs::create_directories(Fs(Same));
  const std::string Movie = Same + "movie.3GP";
  std::ofstream(Movie) << "the source itself\n";
  const std::string Rm = Source("movie.rm", "");
  Add(Rm);
  Add(Movie);
  ChooseOutput(Same);
  Form->btnConvert->click();

  EXPECT_EQ(Column(1), (Strings{"完成", "完成"}));
  EXPECT_EQ(Contents(Movie), "the source itself\n");
  EXPECT_EQ(Calls("ffmpeg")[0].back(), Same + "movie (2).3GP");
  EXPECT_EQ(Calls("ffmpeg")[1].back(), Same + "movie (3).3GP");
  EXPECT_EQ(Tip(0), "输出文件：" + Same + "movie (2).3GP");
  EXPECT_EQ(Tip(1), "输出文件：" + Same + "movie (3).3GP");

#ifndef _WIN32
  // The source's own folder through a link is its folder all the same.
  Form->btnClearClick();
  fs::create_directory_symlink(Fs(Same), Fs(Root + "/link"));
  Add(Movie);
  ChooseOutput(Root + "/link");
  Form->btnConvert->click();
  EXPECT_EQ(Cell(0, 1), "完成");
  EXPECT_EQ(Contents(Movie), "the source itself\n");
  EXPECT_EQ(Calls("ffmpeg")[2].back(), Root + "/link/movie (2).3GP");
#endif
}

// Where the file system ignores letter case, "A.3GP" is "a.3GP": the later entry takes its own
// name, and its failure removes only what it wrote. Windows (and Wine) ignore case; on Linux a
// link "A.3GP" to "a.3GP" stands in for such a file system.
TEST_F(WorkflowTest, LetterCaseTwinsKeepTheirOwnResults) {
  const std::string Out = Root + Native("/out/");
  fs::create_directories(Fs(Out));
#ifndef _WIN32
  fs::create_symlink("a.3GP", Fs(Out + "A.3GP"));
  fs::create_symlink("a (2).3GP", Fs(Out + "A (2).3GP"));
#endif
  for (const char* Folder : {"/src1/", "/src3/", "/src2/"})
    fs::create_directories(Fs(Root + Native(Folder)));
  const std::string First = Root + Native("/src1/a.rm"), Second = Root + Native("/src3/a.rm");
  const std::string Upper = Root + Native("/src2/A.RM");
  std::ofstream(First) << "";
  std::ofstream(Second) << "";
  std::ofstream(Upper) << "ffmpeg: exit 1\n";
  for (const auto& Path : {First, Second, Upper}) Add(Path);
  ChooseOutput(Out);
  Form->btnConvert->click();

  EXPECT_EQ(Column(1), (Strings{"完成", "完成", "失败"}));
  const auto Encoded = Calls("ffmpeg");
  ASSERT_EQ(Encoded.size(), 3u);
  EXPECT_EQ(Encoded[2].back(), Out + "A (3).3GP");
  EXPECT_EQ(Contents(Out + "a.3GP"), "partial\ncomplete\n");
  EXPECT_EQ(Contents(Out + "a (2).3GP"), "partial\ncomplete\n");
  EXPECT_FALSE(fs::exists(Fs(Out + "A (3).3GP")));
}

// After an exit with 0 the entry is done only with a real output: at its path, not empty, and,
// where ffprobe is found, with something playable in it, and video when the source has video.
TEST_F(WorkflowTest, AnExitWithZeroIsDoneOnlyWithARealOutput) {
  const std::string VideoSource = "ffprobe: say codec_type=video\nffprobe: say duration=20\n";
  const std::string AudioSource = "ffprobe: say codec_type=audio\nffprobe: say duration=20\n";
  struct {
    const char* Name;
    std::string Script;
    bool Prober;  // ffprobe is in the program's folder
    const char* Status;
    std::string Reason;  // what the tooltip starts with
  } const Cases[] = {
      {"vanished.rm", "ffmpeg: vanish\n", false, "失败", "编码器报告成功，但没有写出输出文件 "},
      {"empty.rm", "ffmpeg: empty\n", false, "失败", "编码器报告成功，但输出文件是空的"},
      {"unchecked.rm", "", false, "完成", ""},
      {"novideo.rm", VideoSource + "3gp: say codec_type=audio\n3gp: say duration=0.035\n", true,
       "失败", "编码器报告成功，但输出文件中没有视频（源文件有视频）"},
      {"audioonly.rm", AudioSource + "3gp: say codec_type=audio\n3gp: say duration=20.02\n", true,
       "完成", ""},
      {"nothing.rm", VideoSource + "3gp: say codec_type=video\n3gp: say duration=N/A\n", true,
       "失败", "编码器报告成功，但输出文件中没有任何可播放的内容"},
      {"unreadable.rm", "3gp: say moov atom not found\n3gp: exit 1\n", true, "失败",
       "编码器报告成功，但输出文件无法读取：moov atom not found"},
      {"good.rm", VideoSource + "3gp: say codec_type=video\n3gp: say duration=20.1\n", true, "完成",
       ""},
  };
  const std::string Out = Root + Native("/out/");
  ChooseOutput(Out);
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    fs::remove(Fs(Tool("ffprobe")));
    if (Case.Prober) PlaceTool(Tools, "ffprobe");
    Form->btnClearClick();
    Add(Source(Case.Name, Case.Script));
    Form->btnConvert->click();
    EXPECT_EQ(Cell(0, 1), Case.Status);
    EXPECT_EQ(Tip(0).substr(0, Case.Reason.size()), Case.Reason);
    const std::string Output = Out + fs::path(Case.Name).stem().string() + ".3GP";
    // A failed output is dealt with as a failed run's: it goes.
    EXPECT_EQ(fs::exists(Fs(Output)), std::string(Case.Status) == "完成");
  }
}

TEST_F(WorkflowTest, AnExceptionInsideTheBatchUnlocksTheWindow) {
  Add(Source("a.rm", "ffmpeg: sleep 300\n"));
  Add(Source("b.rm", ""));
  ChooseOutput(Root + Native("/out"));
  // Something empties the queue behind the batch's back while the first entry runs.
  QTimer::singleShot(100, Form.get(), [&] { Form->btnClearClick(); });
  Form->btnConvert->click();
  EXPECT_EQ(Dialogs->Errors, (Strings{"List index out of bounds (0)"}));
  EXPECT_TRUE(ControlsEnabled());
  EXPECT_EQ(Calls("ffmpeg").size(), 1u);
}

TEST_F(WorkflowTest, ClosingDuringABatchAsksThenStopsRemovesThePartialFileAndCloses) {
  const std::string A =
      Source("a.rm", "ffmpeg: say ffmpeg_release_time=1=ffmpeg_release_time\nffmpeg: hang\n");
  Add(A);
  Add(Source("b.rm", ""));
  ChooseOutput(Root + Native("/out"));
  const std::string Partial = Root + Native("/out/a.3GP");
  Dialogs->YesNo = {false, true};
  bool StillRunningAfterNo = false;
  QTimer::singleShot(300, Form.get(), [&] {
    Form->close();  // answered No
    StillRunningAfterNo = Form->CommandRunner1->IsRunning() && Form->FFileList != nullptr;
    Form->close();  // answered Yes
  });
  Form->btnConvert->click();
  EXPECT_TRUE(StillRunningAfterNo);
  EXPECT_EQ(Dialogs->Questions, (Strings{"正在转换，确定要退出吗？", "正在转换，确定要退出吗？"}));
  EXPECT_FALSE(fs::exists(Fs(Partial)));
  EXPECT_EQ(Calls("ffmpeg").size(), 1u);  // the batch ended at that entry
  // The close comes once the batch has let go of the queue.
  EXPECT_TRUE(RunLoopUntil([&] { return Form->FFileList == nullptr; }));
  EXPECT_FALSE(Form->CommandRunner1->IsRunning());
}

// The convert button of a running batch asks whether to stop it, and does what the answer says.
TEST_F(WorkflowTest, TheStopQuestionsThreeAnswers) {
  const std::string Question = "要停止转换吗？|立即停止|完成当前文件后停止|继续转换";
  struct {
    const char* What;
    int Answer;  // the button pressed
    Strings Statuses;
    const char* Label;
    bool ButtonOffAfter;  // the convert button is off until the batch ends
  } const Cases[] = {
      {"stop now", 0, {"已停止", "准备就绪"}, "转换已停止", false},
      {"after the current file", 1, {"完成", "准备就绪"}, "转换已停止", true},
      {"go on", 2, {"完成", "完成"}, "转换完成", false},
  };
  ChooseOutput(Root + Native("/out"));
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Form->btnClearClick();
    Add(Source("a.rm",
               "ffmpeg: say ffmpeg_release_time=1=ffmpeg_release_time\nffmpeg: sleep 400\n"));
    Add(Source("b.rm", ""));
    Dialogs->Questions.clear();
    Dialogs->Choices = {Case.Answer};
    bool Asked = false, ButtonOff = false;
    WhileWaiting([&] {
      if (!Asked && Form->FWorkflow->RunningIndex() == 0 &&
          Form->CommandRunner1->Lines.Count() > 0) {
        Asked = true;
        EXPECT_TRUE(ControlsDisabled());
        Form->btnConvert->click();
        ButtonOff = !Form->btnConvert->isEnabled();
      }
    });
    Form->btnConvert->click();
    Sampler.reset();
    EXPECT_EQ(Dialogs->Questions, Strings{Question});
    EXPECT_EQ(Column(1), Case.Statuses);
    EXPECT_EQ(Label(), Case.Label);
    EXPECT_EQ(ButtonOff, Case.ButtonOffAfter);
    EXPECT_EQ(Form->ProgressBar1->value(), 0);
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_FALSE(Form->CommandRunner1->IsRunning());
    EXPECT_FALSE(fs::exists(Fs(Root + Native("/out/a.3GP"))) && Case.Answer == 0);
  }
}

// The queue's menu offers what an entry's state allows; its items do what they say.
TEST_F(WorkflowTest, TheQueuesMenuByState) {
  Add(Source("done.rm", "ffmpeg: say written by the encoder\n"));
  Add(Source("running.rm",
             "ffmpeg: say ffmpeg_release_time=1=ffmpeg_release_time\nffmpeg: hang\n"));
  Add(Source("waiting.rm", ""));
  Add(Source("skipped.rm", ""));
  ChooseOutput(Root + Native("/out"));
  EXPECT_EQ(Form->EntryMenuItems(0), Strings{});  // nothing has run yet
  std::vector<Strings> During;
  bool Acted = false;
  WhileWaiting([&] {
    if (Acted || Form->FWorkflow->RunningIndex() != 1 || Form->CommandRunner1->Lines.Count() == 0)
      return;
    Acted = true;
    for (int Row = 0; Row < 4; ++Row) During.push_back(Form->EntryMenuItems(Row));
    Form->FWorkflow->Skip(3);
    During.push_back(Form->EntryMenuItems(3));
    Form->FWorkflow->StopEntry(1);
  });
  Form->btnConvert->click();
  Sampler.reset();
  ASSERT_EQ(During.size(), 5u);
  EXPECT_EQ(During[0], Strings{"查看编码器输出"});
  EXPECT_EQ(During[1], Strings{"停止此文件"});
  EXPECT_EQ(During[2], Strings{"跳过此文件"});
  EXPECT_EQ(During[3], Strings{"跳过此文件"});
  EXPECT_EQ(During[4], Strings{});  // skipped: nothing more to do with it
  EXPECT_EQ(Column(1), (Strings{"完成", "已停止", "完成", "已跳过"}));
  EXPECT_EQ(Label(), "转换完成");

  // After the batch every entry that ran shows what its encoder wrote.
  for (int Row : {0, 1, 2}) EXPECT_EQ(Form->EntryMenuItems(Row), Strings{"查看编码器输出"});
  EXPECT_EQ(Form->EntryMenuItems(3), Strings{});
  EXPECT_NE(Took(0).find("用时 0:0"), std::string::npos) << WholeTip(0);
}

// The menu opens on the right button and on Shift+F10, and "查看编码器输出" shows the entry's
// command line and what its encoder wrote.
TEST_F(WorkflowTest, TheMenuShowsTheEncodersOutput) {
  Add(Source("a.rm", "ffmpeg: say Stream #0:0: Video: rv20\n"));
  ChooseOutput(Root + Native("/out"));
  Form->btnConvert->click();
  Form->show();
  // Picks the item Text of the menu once it is open.
  const auto PickSoon = [](const QString& Text) {
    QTimer::singleShot(50, [Text] {
      auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!Menu) return;
      for (QAction* Action : Menu->actions())
        if (Action->text() == Text) Action->trigger();
      Menu->close();
    });
  };
  PickSoon(QStringLiteral("查看编码器输出"));
  QWidget* Rows = Form->lvwFiles->viewport();
  const QPoint OnRow = Form->lvwFiles->visualRect(Form->lvwFiles->model()->index(0, 0)).center();
  QContextMenuEvent Click(QContextMenuEvent::Mouse, OnRow, Rows->mapToGlobal(OnRow));
  QApplication::sendEvent(Rows, &Click);
  ASSERT_EQ(Dialogs->Texts.size(), 1u);
  EXPECT_EQ(Dialogs->Texts[0].rfind("编码器输出\n\"" + Tool("ffmpeg") + "\" -i ", 0), 0u)
      << Dialogs->Texts[0];
  EXPECT_NE(Dialogs->Texts[0].find("\nStream #0:0: Video: rv20\n"), std::string::npos);

  // The keyboard: the menu key's request, and Shift+F10, on the selected row.
  Form->lvwFiles->SetItemIndex(0);
  PickSoon(QStringLiteral("查看编码器输出"));
  QContextMenuEvent MenuKey(QContextMenuEvent::Keyboard, QPoint(1, 1),
                            Rows->mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(Rows, &MenuKey);
  EXPECT_EQ(Dialogs->Texts.size(), 2u);
  auto* ShiftF10 = Form->lvwFiles->findChild<QShortcut*>();
  ASSERT_NE(ShiftF10, nullptr);
  EXPECT_EQ(ShiftF10->key(), QKeySequence(Qt::SHIFT | Qt::Key_F10));
  PickSoon(QStringLiteral("查看编码器输出"));
  emit ShiftF10->activated();
  EXPECT_EQ(Dialogs->Texts.size(), 3u);
  Form->hide();
}

// With done and other entries in the queue, converting again asks what to convert.
TEST_F(WorkflowTest, TheConvertAgainQuestionsThreeAnswers) {
  const std::string Question =
      "队列中有已完成的文件，要再次转换它们吗？|只转换未完成的|全部转换|取消";
  ChooseOutput(Root + Native("/out"));
  Add(Source("a.rm", ""));
  Add(Source("b.rm", "ffmpeg: exit 1\n"));
  Form->btnConvert->click();
  ASSERT_EQ(Column(1), (Strings{"完成", "失败"}));
  EXPECT_TRUE(Dialogs->Questions.empty());  // a fresh queue: no question
  struct {
    const char* What;
    int Answer;
    std::size_t Runs;  // encoder runs the batch makes
  } const Cases[] = {{"cancel", 2, 0}, {"only what is not done", 0, 1}, {"all", 1, 2}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Dialogs->Questions.clear();
    Dialogs->Choices = {Case.Answer};
    const std::size_t Before = Calls("ffmpeg").size();
    Form->btnConvert->click();
    EXPECT_EQ(Dialogs->Questions, Strings{Question});
    EXPECT_EQ(Calls("ffmpeg").size() - Before, Case.Runs);
    EXPECT_EQ(Column(1), (Strings{"完成", "失败"}));
  }
}

// Close requests that come while the close question is open (Windows sends one for each
// `taskkill`) are that question's: no second question, and "No" leaves the batch running.
TEST_F(WorkflowTest, ACloseRequestDuringTheQuestionIsTheQuestions) {
  Add(Source("a.rm", "ffmpeg: sleep 300\n"));
  Add(Source("b.rm", ""));
  ChooseOutput(Root + Native("/out"));
  Dialogs->YesNo = {false};
  bool Sent = false;
  Dialogs->WhileAsking = [&] {
    if (std::exchange(Sent, true)) return;
    QCloseEvent Again;  // as the system delivers it, past QWidget::close()
    QApplication::sendEvent(Form.get(), &Again);
  };
  QTimer::singleShot(100, Form.get(), [&] { Form->close(); });
  Form->btnConvert->click();
  EXPECT_EQ(Dialogs->Questions, (Strings{"正在转换，确定要退出吗？"}));
  EXPECT_EQ(Column(1), (Strings{"完成", "完成"}));
  EXPECT_NE(Form->FFileList, nullptr);
}

// The end of the session may end the program as soon as its request has been answered: by
// then the partial output is gone, while a finished one stays.
TEST_F(WorkflowTest, AnEndRequestRemovesThePartialBeforeItReturns) {
  const std::string Partial = Root + Native("/out/a.3GP");
  Add(Source("a.rm", "ffmpeg: say ffmpeg_release_time=1=ffmpeg_release_time\nffmpeg: hang\n"));
  ChooseOutput(Root + Native("/out"));
  bool PartialWhileRunning = false, PartialAfterRequest = true;
  WhileWaiting([&] {
    if (PartialWhileRunning || !fs::exists(Fs(Partial)) || !Form->CommandRunner1->IsRunning())
      return;
    PartialWhileRunning = true;
    Form->EndOnRequest();
    PartialAfterRequest = fs::exists(Fs(Partial));
  });
  Form->btnConvert->click();
  EXPECT_TRUE(PartialWhileRunning);
  EXPECT_FALSE(PartialAfterRequest);
  EXPECT_TRUE(Dialogs->Questions.empty());
  EXPECT_TRUE(RunLoopUntil([&] { return Form->FFileList == nullptr; }));
}

TEST_F(WorkflowTest, ClosingDuringAProbeStopsItAndClosesWithoutAQuestion) {
  Add(Source("first.rm", "mplayer: say ID_LENGTH=4\n"));
  QTimer::singleShot(200, Form.get(), [&] { Form->close(); });
  Add(Source("hangs.rm", "mplayer: hang\n"));
  EXPECT_TRUE(Dialogs->Questions.empty());
  EXPECT_FALSE(Form->CommandRunner2->IsRunning());
  EXPECT_TRUE(RunLoopUntil([&] { return Form->FFileList == nullptr; }));
}

// Offers Paths to the window as a drag that enters it and is dropped; tells whether the
// window took the drag and the drop. (Qt hands a drop only to a widget that its own drag
// manager saw accept the drag, so the events go to the window directly.)
std::pair<bool, bool> Drop(QWidget& Window, const QStringList& Paths) {
  QMimeData Data;
  QList<QUrl> Urls;
  for (const QString& Path : Paths) Urls << QUrl::fromLocalFile(Path);
  Data.setUrls(Urls);
  QDragEnterEvent Enter(QPoint(100, 100), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  Enter.setAccepted(false);
  static_cast<QObject&>(Window).event(&Enter);
  QDropEvent Dropped(QPointF(100, 100), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  Dropped.setAccepted(false);
  static_cast<QObject&>(Window).event(&Dropped);
  return {Enter.isAccepted(), Dropped.isAccepted()};
}

TEST_F(WorkflowTest, DroppedRealMediaFilesAreMeasuredAndQueuedInOrder) {
  Add(Source("first.rm", ""));
  const std::string A = Source("a.RM", "mplayer: say ID_LENGTH=5\n");
  const std::string B = Source("b c.rmvb", "mplayer: say ID_LENGTH=6\n");
  const std::string Text = Source("notes.txt", "");
  EXPECT_EQ(Drop(*Form, {ToQt(A), ToQt(Text), ToQt(B)}), std::make_pair(true, true));
  ASSERT_TRUE(
      RunLoopUntil([&] { return Form->FFileList->size() == 3 && Form->btnAdd->isEnabled(); }));
  EXPECT_EQ(Column(0), (Strings{Sources + "first.rm", A, B}));
  EXPECT_EQ(Form->GetFileInfo(1).Duration, 5);
  EXPECT_EQ(Form->GetFileInfo(2).Duration, 6);
  EXPECT_EQ(Calls("mplayer").size(), 3u);

  EXPECT_EQ(Drop(*Form, {ToQt(Text), ToQt(Sources)}), std::make_pair(false, false));
  RunLoopUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(Form->FFileList->size(), 3u);
}

TEST_F(WorkflowTest, FilesNamedOnTheCommandLineAreMeasuredAndQueuedInOrder) {
  const std::string A = Source("a.RMVB", "mplayer: say ID_LENGTH=5\n");
  const std::string B = Source("b.rm", "mplayer: say ID_LENGTH=6\n");
  const std::string Text = Source("notes.txt", "");
  const TCommandLineOptions Options =
      ParseCommandLine({"marlovent", B, Text, Sources + "gone.rm", A});
  Form->AddFilesSoon(Options.Files);
  EXPECT_TRUE(Form->FFileList->empty());  // nothing before the event loop runs
  ASSERT_TRUE(
      RunLoopUntil([&] { return Form->FFileList->size() == 2 && Form->btnAdd->isEnabled(); }));
  EXPECT_EQ(Column(0), (Strings{B, A}));
  EXPECT_EQ(Form->GetFileInfo(0).Duration, 6);
  EXPECT_EQ(Form->GetFileInfo(1).Duration, 5);
  EXPECT_EQ(Calls("mplayer").size(), 2u);
  EXPECT_TRUE(Dialogs->NothingShown());
}

TEST_F(WorkflowTest, DropsDuringABatchAreIgnored) {
  Add(Source("a.rm", "ffmpeg: sleep 300\n"));
  ChooseOutput(Root + Native("/out"));
  const std::string B = Source("b.rm", "");
  std::pair<bool, bool> Taken{true, true};
  QTimer::singleShot(100, Form.get(), [&] { Taken = Drop(*Form, {ToQt(B)}); });
  Form->btnConvert->click();
  RunLoopUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(Taken, std::make_pair(false, false));
  EXPECT_EQ(Form->FFileList->size(), 1u);
  EXPECT_EQ(Calls("mplayer").size(), 1u);
}

// A later start of the program hands files over (qt/SingleInstance.h) while a batch runs: the
// queue, which takes no drop then, takes them when the batch ends; none is lost.
TEST_F(WorkflowTest, FilesHandedOverDuringABatchAreQueuedWhenItEnds) {
  const std::string A = Source("a.rm", "ffmpeg: sleep 300\n");
  Add(A);
  ChooseOutput(Root + Native("/out"));
  const std::string B = Source("b.rm", "mplayer: say ID_LENGTH=6\n");
  const std::string C = Source("c.rmvb", "mplayer: say ID_LENGTH=7\n");
  bool Taken = false;
  QTimer::singleShot(100, Form.get(),
                     [&] { Taken = Form->QueueFiles({B}) && Form->QueueFiles({C}); });
  Form->btnConvert->click();  // returns when the batch has ended
  EXPECT_TRUE(Taken);
  EXPECT_EQ(Calls("mplayer").size(), 1u);  // nothing measured during the batch
  ASSERT_TRUE(
      RunLoopUntil([&] { return Form->FFileList->size() == 3 && Form->btnAdd->isEnabled(); }));
  EXPECT_EQ(Column(0), (Strings{A, B, C}));
  EXPECT_EQ(Cell(1, 1), "准备就绪");
  EXPECT_EQ(Cell(2, 1), "准备就绪");
  EXPECT_EQ(Form->GetFileInfo(2).Duration, 7);

  // Without a batch they are queued as dropped files are; a closed window takes none.
  EXPECT_TRUE(Form->QueueFiles({B}));
  ASSERT_TRUE(RunLoopUntil([&] { return Form->FFileList->size() == 4; }));
  Form->close();
  EXPECT_FALSE(Form->QueueFiles({C}));
  RunLoopUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(Calls("mplayer").size(), 4u);
}

}  // namespace
}  // namespace marlovent::testing
