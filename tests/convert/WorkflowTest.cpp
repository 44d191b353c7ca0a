// The conversion workflow without a window: the batch over a queue with the stand-in tools,
// what it tells its view, and a stop in the middle of a run. The wait is the interface
// thread's request queue, as a program without an event loop would wait.
#include "convert/Workflow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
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
  void EntryChanged(int Index) override { Entries.push_back(Index); }

  std::vector<std::int32_t> Ranges, Positions;
  Strings Infos;
  std::vector<int> Entries;
  std::function<void(std::int32_t)> OnProgress;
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
  TWorkflow Workflow{
      View,
      [](const std::function<bool()>& Done, std::optional<TWaitClock::time_point> Deadline) {
        return platform::MainThreadQueue::Instance().WaitUntil(Done, Deadline);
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
  EXPECT_EQ(View.Entries, (std::vector<int>{0, 1, 2}));
  // The marker's second, and 0 at each run's end.
  EXPECT_EQ(View.Positions, (std::vector<std::int32_t>{3, 0, 0, 0}));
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
    StoppedWhileRunning = Workflow.CommandRunner1->IsRunning();
    Workflow.Stop();
    // The program may end right after the request: the output is dealt with by now.
    EXPECT_EQ(Contents(Out + "a.3GP"), "yesterday\n");
  };
  Workflow.ConvertAll(List, Out, TEncoderSettings{"120K", "14.985", "176x144", "8000", "12.2K", 0});

  EXPECT_TRUE(StoppedWhileRunning);
  EXPECT_FALSE(Workflow.CommandRunner1->IsRunning());
  EXPECT_EQ(Statuses(), (Strings{"完成", "失败", "准备就绪"}));
  EXPECT_EQ(Contents(Out + "done.3GP"), "partial\ncomplete\n");
  EXPECT_EQ(Contents(Out + "a.3GP"), "yesterday\n");
  EXPECT_FALSE(fs::exists(Fs(Out + "later.3GP")));
}

TEST_F(ConvertWorkflowTest, MeasuresWithThePlayer) {
  Queue("a.rm", "mplayer: say ID_VIDEO_ID=0\nmplayer: say ID_LENGTH=95.40\n");
  EXPECT_EQ(Workflow.GetVideoDuration(List[0]->FileName), 95);
  EXPECT_FALSE(Workflow.CommandRunner2->IsRunning());
}

}  // namespace
}  // namespace marlovent::testing
