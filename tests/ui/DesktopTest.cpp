// A batch and the Linux desktop, through the window and the real program, against buses and
// services of the test's own (TestBuses.h): logind's lock is taken once when the batch starts
// and its last copy closed when the batch ends (done, stopped, closed, the program ended by a
// signal), with the ScreenSaver's inhibition where logind does not answer; the launcher entry's
// progress rises and ends hidden; one notice tells how the batch ended, unless the window is
// active or closed; and without a bus or a service the batch runs as before and waits for none.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "qt/Desktop.h"
#include "qt/Label.h"
#include "qt/Text.h"
#include "qt/VirtualListView.h"
#include "tests/helpers/ProcessInfo.h"
#include "tests/helpers/ScopedPath.h"
#include "tests/helpers/TempDir.h"
#include "tests/ui/TestBuses.h"

namespace marlovent::testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using TEvent = TTestBuses::TEvent;
using TClock = std::chrono::steady_clock;

const char* const LauncherUri = "application://marlovent.desktop";

// The encoder's steps for a run that reaches each second of Seconds, Pause ms apart.
std::string Reaching(int Seconds, int Pause) {
  std::string Steps;
  for (int Second = 1; Second <= Seconds; ++Second) {
    Steps += "ffmpeg: say ffmpeg_release_time=" + std::to_string(Second) + "=ffmpeg_release_time\n";
    if (Pause > 0) Steps += "ffmpeg: sleep " + std::to_string(Pause) + "\n";
  }
  return Steps;
}

struct TUpdate {
  std::string Uri;
  double Progress;
  bool Visible;
};

class DesktopTest : public ::testing::Test {
 protected:
  DesktopTest() : NoRealTools(Root) {}
  void SetUp() override {
    Tools = Root + "/tools/";
    Sources = Root + "/sources/";
    fs::create_directories(Tools);
    fs::create_directories(Sources);
    for (const char* Name : {"ffmpeg", "mplayer"}) PlaceTool(Tools, Name);
    Dialogs = &FreshDialogs();
  }
  void TearDown() override {
    Sampler.reset();
    Form.reset();  // its connections first
    Buses.reset();
  }

  void StartBuses(const TTestBuses::TSetUp& SetUp = {}) {
    Buses = std::make_unique<TTestBuses>(SetUp);
  }
  // A fresh window with the queue's sources (name and the stand-ins' script), measured, and
  // the output folder chosen.
  void Open(const std::vector<std::pair<std::string, std::string>>& Queue) {
    Form = StartWindow();
    Form->FAppDir = Tools;
    for (const auto& [Name, Script] : Queue) {
      const std::string Path = Sources + Name;
      std::ofstream(Path) << Script;
      Dialogs->Files.push_back({Path});
      Form->btnAdd->click();
    }
    Dialogs->Folders.push_back({Root + "/out"});
    Form->Button8->click();
  }
  // Converts the queue with Check run every few milliseconds meanwhile; returns how long the
  // batch took.
  TClock::duration Convert(const std::function<void()>& Check = {}) {
    if (Check) {
      Sampler = std::make_unique<QTimer>();
      QObject::connect(Sampler.get(), &QTimer::timeout, Check);
      Sampler->start(5);
    }
    const auto Start = TClock::now();
    Form->btnConvert->click();
    const auto Took = TClock::now() - Start;
    Sampler.reset();
    return Took;
  }
  std::string Label() const { return qt::FromQt(Form->lblInfo->text()); }
  Strings Statuses() const {
    Strings Result;
    const auto* Model = Form->lvwFiles->model();
    for (int Row = 0; Row < Form->lvwFiles->ItemCount(); ++Row)
      Result.push_back(qt::FromQt(Model->data(Model->index(Row, 1)).toString()));
    return Result;
  }

  std::vector<TUpdate> Updates() const {
    std::vector<TUpdate> Result;
    for (const TEvent& Event : Buses->Events("LauncherEntry.Update"))
      Result.push_back({Event.at(1), std::stod(Event.at(2)), Event.at(3) == "true"});
    return Result;
  }
  // Waits until the launcher entry's progress has been hidden again.
  bool ProgressHidden() const {
    return RunLoopUntil([&] {
      const std::vector<TUpdate> All = Updates();
      return !All.empty() && !All.back().Visible;
    });
  }
  // The notices the window sent, up to a last one that the test has it send now. Messages
  // leave a connection in order, so a notice that the window sent before is among them.
  std::vector<TEvent> NoticesSent() const {
    Form->FDesktop->ShowNotice("last", "");
    std::vector<TEvent> Notices;
    RunLoopUntil([&] {
      Notices = Buses->Events("Notify");
      return !Notices.empty() && Notices.back().at(4) == "last";
    });
    if (Notices.empty() || Notices.back().at(4) != "last") {
      ADD_FAILURE() << "the last notice did not come";
      return Notices;
    }
    Notices.pop_back();
    return Notices;
  }

  TTempDir Temp{"desktop"};
  const std::string Root = Temp.Path();
  const TScopedPath NoRealTools;
  std::string Tools, Sources;
  TScriptedDialogs* Dialogs = nullptr;
  std::unique_ptr<TTestBuses> Buses;
  std::unique_ptr<TFrmMain> Form;
  std::unique_ptr<QTimer> Sampler;
};

TEST_F(DesktopTest, ABatchHoldsLogindsLockShowsItsProgressAndEndsWithOneNotice) {
  StartBuses();
  // A hundred seconds reached at once, then a failure; an entry without a length.
  Open({{"a.rm", "mplayer: say ID_LENGTH=10\n" + Reaching(10, 40)},
        {"b.rm",
         "mplayer: say ID_LENGTH=100\n" + Reaching(100, 0) + "ffmpeg: sleep 300\nffmpeg: exit 1\n"},
        {"c.rm", "mplayer: say ID_VIDEO_ID=0\nffmpeg: sleep 300\n"}});

  std::string Lock;
  bool HeldWhileEncoding = false, ReleasedEarly = false;
  Convert([&] {
    if (!Form->CommandRunner1->IsRunning()) return;
    const std::vector<TEvent> Inhibits = Buses->Events("login1.Inhibit");
    if (Inhibits.empty()) return;
    Lock = Inhibits.front().back();
    HeldWhileEncoding = HeldWhileEncoding || HoldsFile("self", Lock);
    ReleasedEarly = ReleasedEarly || !Buses->Events("login1.Released").empty();
  });
  EXPECT_EQ(Statuses(), (Strings{"完成", "失败", "完成"}));
  EXPECT_EQ(Label(), "转换完成，1 个失败");  // the window's own text as ever

  // One lock for the whole batch, held while the encoder ran, and no copy of it left once the
  // batch has returned.
  const std::vector<TEvent> Inhibits = Buses->Events("login1.Inhibit");
  ASSERT_EQ(Inhibits.size(), 1u);
  EXPECT_EQ(Strings(Inhibits[0].begin() + 1, Inhibits[0].end() - 1),
            (Strings{"sleep:idle", "Marlovent", "正在转换视频", "block"}));
  EXPECT_TRUE(HeldWhileEncoding);
  EXPECT_FALSE(ReleasedEarly);
  EXPECT_FALSE(HoldsFile("self", Lock));
  EXPECT_TRUE(Buses->WaitFor("login1.Released"));
  EXPECT_EQ(Buses->Events("login1.Released").at(0).at(1), Lock);
  EXPECT_TRUE(Buses->Events("ScreenSaver.Inhibit").empty());

  // The progress starts at 0, rises, and is hidden at the end; a hundred progress lines in a
  // moment give only a few signals.
  ASSERT_TRUE(ProgressHidden());
  const std::vector<TUpdate> All = Updates();
  ASSERT_GE(All.size(), 3u);
  EXPECT_LT(All.size(), 20u);
  EXPECT_EQ(All.front().Progress, 0.0);
  bool Between = false;
  for (std::size_t Index = 0; Index < All.size(); ++Index) {
    SCOPED_TRACE(Index);
    EXPECT_EQ(All[Index].Uri, LauncherUri);
    EXPECT_EQ(All[Index].Visible, Index + 1 < All.size());
    if (Index > 0) {
      EXPECT_GE(All[Index].Progress, All[Index - 1].Progress);
    }
    EXPECT_LE(All[Index].Progress, 1.0);
    Between = Between || (All[Index].Progress > 0 && All[Index].Progress < 1);
  }
  EXPECT_TRUE(Between);

  // The window was not the active one: one notice.
  const std::vector<TEvent> Notices = NoticesSent();
  ASSERT_EQ(Notices.size(), 1u);
  EXPECT_EQ(Notices[0], (TEvent{"Notify", "Marlovent", "0", "marlovent", "转换完成",
                                "2 个文件完成，1 个失败", "marlovent", "-1"}));
  EXPECT_TRUE(Dialogs->NothingShown());
}

// How the batch ends: the lock goes and the progress is hidden every time; the notice only
// when the user is elsewhere, and none when the window closes.
struct TEndCase {
  const char* Name;
  enum { StopNow, Close, Active } How;
  Strings Statuses;  // none to check: the window has closed
  std::vector<TEvent> Notices;
};

void PrintTo(const TEndCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class DesktopBatchEnd : public DesktopTest, public ::testing::WithParamInterface<TEndCase> {};

TEST_P(DesktopBatchEnd, ReleasesTheLockAndHidesTheProgress) {
  const TEndCase& Case = GetParam();
  StartBuses();
  Open({{"a.rm", "mplayer: say ID_LENGTH=4\n" + Reaching(4, 0)},
        {"b.rm",
         "mplayer: say ID_LENGTH=4\nffmpeg: say ffmpeg_release_time=1=ffmpeg_release_time\n"
         "ffmpeg: hang\n"}});
  if (Case.How == TEndCase::Active) {
    Form->show();
    Form->activateWindow();
    ASSERT_TRUE(RunLoopUntil([&] { return Form->isActiveWindow(); }));
  }
  Dialogs->Choices = {0};   // "立即停止"
  Dialogs->YesNo = {true};  // the close question
  bool Asked = false;
  Convert([&] {
    // The second entry's encoder runs: the user acts.
    if (Asked || Form->FWorkflow->RunningIndex() != 1 || Form->CommandRunner1->Lines.Count() == 0)
      return;
    Asked = true;
    if (Case.How == TEndCase::StopNow) Form->btnConvert->click();
    if (Case.How == TEndCase::Close) Form->close();
    if (Case.How == TEndCase::Active) Form->FWorkflow->StopEntry(1);
  });
  ASSERT_TRUE(Asked);
  if (!Case.Statuses.empty()) {
    EXPECT_EQ(Statuses(), Case.Statuses);
  }

  const std::vector<TEvent> Inhibits = Buses->Events("login1.Inhibit");
  ASSERT_EQ(Inhibits.size(), 1u);
  EXPECT_FALSE(HoldsFile("self", Inhibits[0].back()));
  EXPECT_TRUE(Buses->WaitFor("login1.Released"));
  EXPECT_TRUE(ProgressHidden());
  EXPECT_EQ(NoticesSent(), Case.Notices);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DesktopBatchEnd,
    ::testing::Values(TEndCase{"StopNow",
                               TEndCase::StopNow,
                               {"完成", "已停止"},
                               {{"Notify", "Marlovent", "0", "marlovent", "转换已停止",
                                 "1 个文件完成", "marlovent", "-1"}}},
                      TEndCase{"Close", TEndCase::Close, {}, {}},
                      TEndCase{"ActiveWindow", TEndCase::Active, {"完成", "已停止"}, {}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Where logind does not answer, the ScreenSaver holds the lock; where nothing answers, or no
// bus is there at all, the batch runs as before. No call waits for long: a call left waiting
// for D-Bus's own time-out would hold the window for 25 seconds.
struct TFallbackCase {
  const char* Name;
  TTestBuses::TSetUp SetUp;
  enum { None, SystemBus, SessionBus } Frozen;  // the bus whose daemon has hung
  enum { Nobody, Logind, ScreenSaver } Lock;    // who holds back sleep during the batch
};

void PrintTo(const TFallbackCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class DesktopFallback : public DesktopTest, public ::testing::WithParamInterface<TFallbackCase> {};

TEST_P(DesktopFallback, TheBatchRunsAsBeforeAndNothingWaits) {
  const TFallbackCase& Case = GetParam();
  StartBuses(Case.SetUp);
  if (Case.Frozen != TFallbackCase::None) Buses->Freeze(Case.Frozen == TFallbackCase::SystemBus);
  Open({{"a.rm", "mplayer: say ID_LENGTH=4\n" + Reaching(2, 0) + "ffmpeg: sleep 1500\n"}});
  bool KeptAwake = false;
  const auto Took = Convert([&] { KeptAwake = KeptAwake || Form->FDesktop->State().KeptAwake; });
  EXPECT_LT(Took, std::chrono::seconds(15));
  EXPECT_EQ(Statuses(), Strings{"完成"});
  EXPECT_EQ(Label(), "转换完成");
  EXPECT_TRUE(Dialogs->NothingShown());
  EXPECT_EQ(KeptAwake, Case.Lock != TFallbackCase::Nobody);
  EXPECT_FALSE(Form->FDesktop->State().KeptAwake);
  if (Case.Lock == TFallbackCase::Logind) {
    EXPECT_EQ(Buses->Events("login1.Inhibit").size(), 1u);
    EXPECT_TRUE(Buses->WaitFor("login1.Released"));
  } else {
    EXPECT_TRUE(Buses->Events("login1.Released").empty());
  }
  if (Case.Lock != TFallbackCase::ScreenSaver) {
    EXPECT_TRUE(Buses->Events("ScreenSaver.Inhibit").empty());
    return;
  }
  ASSERT_TRUE(Buses->WaitFor("ScreenSaver.UnInhibit"));
  const std::vector<TEvent> Inhibits = Buses->Events("ScreenSaver.Inhibit");
  ASSERT_EQ(Inhibits.size(), 1u);
  EXPECT_EQ(Inhibits[0].at(1), "Marlovent");
  EXPECT_EQ(Inhibits[0].at(2), "正在转换视频");
  const std::vector<TEvent> Releases = Buses->Events("ScreenSaver.UnInhibit");
  ASSERT_EQ(Releases.size(), 1u);
  EXPECT_EQ(Releases[0].at(1), Inhibits[0].at(3));  // the cookie it was given
}

INSTANTIATE_TEST_SUITE_P(
    Table, DesktopFallback,
    ::testing::Values(
        TFallbackCase{"NoLogind",
                      {true, true, {"screensaver", "notifications"}},
                      {},
                      TFallbackCase::ScreenSaver},
        TFallbackCase{"NoSystemBus",
                      {false, true, {"screensaver", "notifications"}},
                      {},
                      TFallbackCase::ScreenSaver},
        TFallbackCase{"LogindDoesNotAnswer",
                      {true, true, {"login1-silent", "screensaver", "notifications"}},
                      {},
                      TFallbackCase::ScreenSaver},
        TFallbackCase{"SystemBusHangs", {}, TFallbackCase::SystemBus, TFallbackCase::ScreenSaver},
        TFallbackCase{"SessionBusHangs", {}, TFallbackCase::SessionBus, TFallbackCase::Logind},
        TFallbackCase{"NeitherAnswers", {true, true, {"notifications"}}, {}, TFallbackCase::Nobody},
        TFallbackCase{"NoBusAtAll", {false, false, {}}, {}, TFallbackCase::Nobody}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The real program, ended by a signal during a batch: SIGTERM ends it as a confirmed close
// does, which lets the lock go and hides the progress; after SIGKILL the system closes the
// lock. The encoder never holds a copy of it.
class DesktopProgramEnd : public DesktopTest, public ::testing::WithParamInterface<int> {};

TEST_P(DesktopProgramEnd, TheLockGoesWithTheProgram) {
  const int Signal = GetParam();
  StartBuses();
  const std::string Source = Sources + "a.rm";
  std::ofstream(Source) << "mplayer: say ID_LENGTH=5\n"
                           "ffmpeg: say ffmpeg_release_time=1=ffmpeg_release_time\nffmpeg: hang\n";
  QProcess Program;
  Program.setProcessChannelMode(QProcess::ForwardedChannels);
  Program.start(QStringLiteral(MARLOVENT_PROGRAMHOST),
                {qt::ToQt(Tools), qt::ToQt(Source), qt::ToQt(Root + "/out/")});
  ASSERT_TRUE(Program.waitForStarted(10000));
  const auto Pid = static_cast<int>(Program.processId());
  ASSERT_GT(Pid, 0);

  // The encoder runs, and the program holds the lock.
  std::string Lock;
  int Encoder = -1;
  const bool Running = RunLoopUntil(
      [&] {
        std::ifstream Log(Tools + "pids.log");
        for (std::string Tool, Id; Log >> Tool >> Id;)
          if (Tool == "ffmpeg") Encoder = std::stoi(Id);
        const std::vector<TEvent> Inhibits = Buses->Events("login1.Inhibit");
        if (!Inhibits.empty()) Lock = Inhibits.front().back();
        return Encoder > 0 && !Lock.empty() && HoldsFile(std::to_string(Pid), Lock);
      },
      std::chrono::seconds(30));
  const bool Ours = Running && IsRunnerChildOf(Encoder, Pid);
  ::kill(Pid, Running ? Signal : SIGKILL);
  const bool Ended = Program.waitForFinished(20000);
  if (!Ended) {
    Program.kill();
    Program.waitForFinished(5000);
  }
  ASSERT_TRUE(Running) << "the batch did not start";
  ASSERT_TRUE(Ours) << "pid " << Encoder << " is not the program's encoder";
  EXPECT_FALSE(HoldsFile(std::to_string(Encoder), Lock));
  ASSERT_TRUE(Ended) << "the program did not end";

  EXPECT_TRUE(Buses->WaitFor("login1.Released"));
  if (Signal == SIGTERM) {
    EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Program.exitCode(), 0);
    EXPECT_TRUE(ProgressHidden());
  }
  EXPECT_TRUE(RunLoopUntil([&] { return ProcessGone(Encoder); }));
  if (!ProcessGone(Encoder) && ProcessInfoOf(Encoder).Session == Encoder) ::kill(Encoder, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Signals, DesktopProgramEnd, ::testing::Values(SIGTERM, SIGKILL),
                         [](const auto& Info) { return std::string(sigabbrev_np(Info.param)); });

}  // namespace
}  // namespace marlovent::testing
