// The conversion workflow without a window: the batch over a queue with the stand-in tools,
// what it tells its view, and a stop in the middle of a run. The wait is the interface
// thread's request queue, as a program without an event loop would wait.
#include "convert/Workflow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/MainThreadQueue.h"
#include "platform/Paths.h"
#include "tests/helpers/ScopedPath.h"
#include "tests/helpers/StandInTools.h"
#include "tests/helpers/TempDir.h"
#include "tests/helpers/Utf8Path.h"

namespace marlovent::testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Records what the workflow tells the window; OnProgress runs at each position.
class TRecordingView final : public TWorkflowView {
 public:
  void ProgressRangeChanged(std::int32_t Max) override { Ranges.push_back(Max); }
  void ProgressChanged(std::int32_t Position) override {
    Positions.push_back(Position);
    if (OnProgress) OnProgress(Position);
  }
  void InfoChanged(const std::string& Text) override { Infos.push_back(Text); }
  void EntryChanged(int Index) override {
    Entries.push_back(Index);
    if (OnEntry) OnEntry(Index);
  }
  void ProgressTextChanged(const std::string& Text) override { Texts.push_back(Text); }

  std::vector<std::int32_t> Ranges, Positions;
  Strings Infos, Texts;
  std::vector<int> Entries;
  std::function<void(std::int32_t)> OnProgress;
  std::function<void(int)> OnEntry;
};

std::string Contents(const std::string& Path) {
  std::ifstream File(Fs(Path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(File), {});
}

std::string Native(std::string Path) {
  for (char& C : Path)
    if (C == '/') C = platform::PathSeparator;
  return Path;
}

class ConvertWorkflowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Fs(Tools));
    fs::create_directories(Fs(Out));
    for (const char* Name : {"ffmpeg", "mplayer"}) PlaceStandIn(MARLOVENT_FAKETOOL, Tools, Name);
  }
  // A queued source whose lines tell the stand-ins what to do.
  void Queue(const std::string& Name, const std::string& Script, std::int32_t Duration = 10) {
    const std::string Path = Temp.Path() + Native("/") + Name;
    std::ofstream(Fs(Path), std::ios::binary) << Script;
    auto Entry = std::make_unique<TFileInfo>();
    Entry->FileName = Path;
    Entry->Duration = Duration;
    Entry->Status = StatusReady;
    List.push_back(std::move(Entry));
  }
  Strings Statuses() const {
    Strings Result;
    for (const auto& Entry : List) Result.push_back(Entry->Status);
    return Result;
  }

  TTempDir Temp{"convert-workflow"};
  const TScopedPath NoRealTools{Temp.Path()};  // only the stand-ins in the tools' folder
  const std::string Tools = Temp.Path() + Native("/tools/");
  const std::string Out = Temp.Path() + Native("/out/");
  TRecordingView View;
  // Runs once in the workflow's wait, as a click does in the window's event loop (not inside
  // the progress report, whose worker waits for it).
  std::function<void()> InTheWait;
  TWorkflow Workflow{
      View,
      [this](const std::function<bool()>& Done, std::optional<TWaitClock::time_point> Deadline) {
        return platform::MainThreadQueue::Instance().WaitUntil(
            [&] {
              if (auto Action = std::exchange(InTheWait, nullptr)) Action();
              return Done();
            },
            Deadline);
      },
      Tools};
  TFileList List;
};

TEST_F(ConvertWorkflowTest, ConvertsTheQueueInOrderAndTellsTheView) {
  Queue("a.rm", "ffmpeg: say ffmpeg_release_time=3=ffmpeg_release_time\n", 10);
  Queue("b.rm", "ffmpeg: exit 1\n", 20);
  Queue("c.rm", "", 30);
  Workflow.ConvertAll(List, Out, TEncoderSettings{"120K", "14.985", "176x144", "8000", "12.2K", 0});

  EXPECT_EQ(Statuses(), (Strings{"完成", "失败", "完成"}));
  EXPECT_EQ(View.Ranges, (std::vector<std::int32_t>{10, 20, 30}));
  EXPECT_EQ(View.Infos, (Strings{"正在转换 " + List[0]->FileName, "正在转换 " + List[1]->FileName,
                                 "正在转换 " + List[2]->FileName}));
  // Each entry as it starts, as its percent moves, and as it ends.
  EXPECT_EQ(View.Entries, (std::vector<int>{0, 0, 0, 1, 1, 2, 2}));
  // The marker's second, and 0 at each run's end.
  EXPECT_EQ(View.Positions, (std::vector<std::int32_t>{3, 0, 0, 0}));
  EXPECT_EQ(View.Texts, (Strings{"0%", "30%", "0%", ""}));
  EXPECT_EQ(Contents(Out + "a.3GP"), "partial\ncomplete\n");
  EXPECT_FALSE(fs::exists(Fs(Out + "b.3GP")));
  EXPECT_FALSE(Workflow.Converting());
}

// Stopped in the middle of a run (the window closes): the child is gone, its partial output
// goes and the earlier file is back, an earlier result of the batch stays, and the batch ends
// at that entry.
TEST_F(ConvertWorkflowTest, AStopEndsTheRunAndTheBatchAndLeavesNoPartialOutput) {
  Queue("done.rm", "");
  Queue("a.rm", "ffmpeg: say ffmpeg_release_time=1=ffmpeg_release_time\nffmpeg: hang\n");
  Queue("later.rm", "");
  std::ofstream(Fs(Out + "a.3GP"), std::ios::binary) << "yesterday\n";
  bool StoppedWhileRunning = false;
  View.OnProgress = [&](std::int32_t Position) {
    if (Position != 1) return;
    InTheWait = [&] {
      StoppedWhileRunning = Workflow.CommandRunner1->IsRunning();
      Workflow.Stop();
      // The program may end right after the request: the output is dealt with by now.
      EXPECT_EQ(Contents(Out + "a.3GP"), "yesterday\n");
    };
  };
  Workflow.ConvertAll(List, Out, TEncoderSettings{"120K", "14.985", "176x144", "8000", "12.2K", 0});

  EXPECT_TRUE(StoppedWhileRunning);
  EXPECT_FALSE(Workflow.CommandRunner1->IsRunning());
  EXPECT_EQ(Statuses(), (Strings{"完成", "已停止", "准备就绪"}));
  EXPECT_EQ(Contents(Out + "done.3GP"), "partial\ncomplete\n");
  EXPECT_EQ(Contents(Out + "a.3GP"), "yesterday\n");
  EXPECT_FALSE(fs::exists(Fs(Out + "later.3GP")));
}

// The stop requests of a running batch, made while the second of three entries runs (at its
// first progress marker), and what becomes of each entry and of the batch.
TEST_F(ConvertWorkflowTest, StopRequestsOfARunningBatch) {
  const TEncoderSettings Settings{"120K", "14.985", "176x144", "8000", "12.2K", 0};
  struct {
    const char* What;
    std::function<void(TWorkflow&)> Request;
    Strings Statuses;
    bool Stopped;
  } const Cases[] = {
      {"stop now", [](TWorkflow& W) { W.StopNow(); }, {"完成", "已停止", "准备就绪"}, true},
      {"stop after the current file",
       [](TWorkflow& W) { W.StopAfterCurrent(); },
       {"完成", "完成", "准备就绪"},
       true},
      {"stop this file",
       [](TWorkflow& W) { W.StopEntry(W.RunningIndex()); },
       {"完成", "已停止", "完成"},
       false},
      {"skip the next", [](TWorkflow& W) { W.Skip(2); }, {"完成", "完成", "已跳过"}, false},
      {"skip the running one: nothing",
       [](TWorkflow& W) { W.Skip(1); },
       {"完成", "完成", "完成"},
       false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    List.clear();
    fs::remove_all(Fs(Out));
    fs::create_directories(Fs(Out));
    Queue("first.rm", "");
    // Runs on only once the request has been made: the marker file appears then.
    const std::string Go = Temp.Path() + Native("/go");
    fs::remove(Fs(Go));
    Queue("second.rm",
          "ffmpeg: say ffmpeg_release_time=2=ffmpeg_release_time\nffmpeg: sleep 300\n");
    Queue("third.rm", "");
    int Child = -1;
    View.OnProgress = [&](std::int32_t Position) {
      if (Position != 2) return;
      Child = Workflow.RunningIndex();
      Case.Request(Workflow);
    };
    const TWorkflow::TBatchSummary Summary = Workflow.ConvertAll(List, Out, Settings);
    View.OnProgress = nullptr;
    EXPECT_EQ(Child, 1);
    EXPECT_EQ(Statuses(), Case.Statuses);
    EXPECT_EQ(Summary.Stopped, Case.Stopped);
    EXPECT_FALSE(Workflow.CommandRunner1->IsRunning());
    // A stopped entry leaves no output; the first entry's result stays.
    EXPECT_EQ(fs::exists(Fs(Out + "second.3GP")), Case.Statuses[1] == "完成");
    EXPECT_EQ(Contents(Out + "first.3GP"), "partial\ncomplete\n");
    EXPECT_EQ(fs::exists(Fs(Out + "third.3GP")), Case.Statuses[2] == "完成");
    // Each entry that ran keeps its command line and what the encoder wrote.
    EXPECT_EQ(List[1]->EncoderLog.find(Workflow.CommandRunner1->CommandLine.substr(0, 10)), 0u);
    EXPECT_NE(List[1]->EncoderLog.find("ffmpeg_release_time=2"), std::string::npos);
    EXPECT_TRUE(List[1]->Took.has_value());
    EXPECT_EQ(List[2]->EncoderLog.empty(), Case.Statuses[2] != "完成");
  }
}

// "立即停止" on the only entry: the batch reads as stopped, not as done.
TEST_F(ConvertWorkflowTest, StopNowOnTheLastEntryStopsTheBatch) {
  Queue("only.rm", "ffmpeg: say ffmpeg_release_time=2=ffmpeg_release_time\nffmpeg: hang\n");
  View.OnProgress = [&](std::int32_t Position) {
    if (Position == 2) InTheWait = [&] { Workflow.StopNow(); };
  };
  const TWorkflow::TBatchSummary Summary = Workflow.ConvertAll(
      List, Out, TEncoderSettings{"120K", "14.985", "176x144", "8000", "12.2K", 0});
  EXPECT_TRUE(Summary.Stopped);
  EXPECT_EQ(Statuses(), Strings{"已停止"});
  EXPECT_FALSE(fs::exists(Fs(Out + "only.3GP")));
}

// While an entry runs it reads "转换中" and its percent, which changes as the encoder goes on.
TEST_F(ConvertWorkflowTest, TheRunningEntryShowsItsPercent) {
  Queue("a.rm",
        "ffmpeg: say ffmpeg_release_time=37.9=ffmpeg_release_time\n"
        "ffmpeg: say ffmpeg_release_time=38=ffmpeg_release_time\n"
        "ffmpeg: say ffmpeg_release_time=250=ffmpeg_release_time\n",
        100);
  Queue("b.rm", "ffmpeg: say ffmpeg_release_time=3=ffmpeg_release_time\n", 0);
  Strings Seen;
  View.OnEntry = [&](int Index) {
    Seen.push_back(std::to_string(Index) + " " + List[Index]->Status);
  };
  Workflow.ConvertAll(List, Out, TEncoderSettings{"120K", "14.985", "176x144", "8000", "12.2K", 0});
  EXPECT_EQ(Seen, (Strings{"0 转换中 0%", "0 转换中 38%", "0 转换中 100%", "0 完成", "1 转换中",
                           "1 完成"}));
}

// Converting again: only the entries not done yet, or all.
TEST_F(ConvertWorkflowTest, ConvertingAgainOnlyWhatIsNotDone) {
  const TEncoderSettings Settings{"120K", "14.985", "176x144", "8000", "12.2K", 0};
  Queue("a.rm", "");
  Queue("b.rm", "ffmpeg: exit 1\n");
  Workflow.ConvertAll(List, Out, Settings);
  ASSERT_EQ(Statuses(), (Strings{"完成", "失败"}));
  std::ofstream(Fs(List[1]->FileName), std::ios::binary) << "";
  View.Infos.clear();
  Workflow.ConvertAll(List, Out, Settings, true);
  EXPECT_EQ(View.Infos, (Strings{"正在转换 " + List[1]->FileName}));
  EXPECT_EQ(Statuses(), (Strings{"完成", "完成"}));
  View.Infos.clear();
  Workflow.ConvertAll(List, Out, Settings, false);
  EXPECT_EQ(View.Infos.size(), 2u);
}

TEST_F(ConvertWorkflowTest, MeasuresWithThePlayer) {
  Queue("a.rm", "mplayer: say ID_VIDEO_ID=0\nmplayer: say ID_LENGTH=95.40\n");
  EXPECT_EQ(Workflow.GetVideoDuration(List[0]->FileName), 95);
  EXPECT_FALSE(Workflow.CommandRunner2->IsRunning());
}

}  // namespace
}  // namespace marlovent::testing
