// What reaches the child and what is left of it: descriptors, input, the process group,
// arguments without a shell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "platform/MainThreadQueue.h"
#include "runner/CommandRunner.h"
#include "tests/runner/RunnerTestSupport.h"

namespace marlovent {
namespace {

using testing::Child;
using testing::Eventually;

std::vector<std::string> RunToEnd(const std::string& CommandLine) {
  TCommandRunner Runner;
  Runner.CommandLine = CommandLine;
  Runner.Execute();
  EXPECT_TRUE(Eventually([&] { return !Runner.IsRunning(); }));
  Runner.Stop();
  return Runner.Lines.Snapshot();
}

TEST(ChildProcess, GetsExactlyTheThreeStandardDescriptors) {
  // A descriptor of ours without close-on-exec must not reach the child either.
  const int Leaky = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(Leaky, 3);
  EXPECT_EQ(RunToEnd(Child({"fds"})), std::vector<std::string>{"fds 0 1 2"});
  ::close(Leaky);
}

TEST(ChildProcess, ArgumentsArriveAsWrittenWithoutAShell) {
  EXPECT_EQ(RunToEnd(Child({"w", "$HOME `id` 2>&1 |grep x; \"q\" \\\\back\\n"})),
            std::vector<std::string>{"$HOME `id` 2>&1 |grep x; \"q\" \\back"});
  // A program named without a folder is looked for on PATH.
  TCommandRunner Runner;
  Runner.CommandLine = "false";
  Runner.Execute();
  ASSERT_TRUE(Eventually([&] { return !Runner.IsRunning(); }));
  EXPECT_EQ(Runner.ExitCode(), 1);
}

TEST(ChildProcess, StandardInputNeverDeliversAndStandardErrorIsCaptured) {
  TCommandRunner Runner;
  Runner.CommandLine = Child({"stdin"});
  Runner.Execute();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(Runner.IsRunning());  // still waiting for input
  Runner.Stop();
  EXPECT_EQ(Runner.Lines.Count(), 0);
  // The child's complaint about an unknown step goes to standard error.
  EXPECT_EQ(RunToEnd(Child({"nosuchstep"})), std::vector<std::string>{"unknown step nosuchstep"});
}

TEST(ChildProcess, StopLeavesNoGrandchildBehind) {
  TCommandRunner Runner;
  Runner.CommandLine = Child({"grandchild", "pid", "s", "30000"});
  Runner.Execute();
  ASSERT_TRUE(Eventually([&] { return Runner.Lines.Count() == 2; }));
  const int Grandchild = testing::NumberAfter(Runner.Lines, "grandchild");
  const int Pid = testing::NumberAfter(Runner.Lines, "pid");
  ASSERT_TRUE(testing::IsOwnDescendant(Grandchild));
  ASSERT_TRUE(testing::IsOwnDescendant(Pid));
  EXPECT_FALSE(testing::ProcessGone(Grandchild));
  Runner.Stop();
  EXPECT_TRUE(testing::ProcessGone(Pid));
  EXPECT_TRUE(testing::OwnProcessEnds(Grandchild));
  EXPECT_TRUE(testing::SignalOwn(Grandchild, SIGKILL));  // should the stop have left it
}

TEST(ChildProcess, AStopThatMeetsTheChildsEndStillTakesItsGroup) {
  TCommandRunner Runner;
  Runner.OnNewLine = [](TCommandRunner&, const std::string& Line, TOutputType Type) {
    // The child has ended: this is the last delivery of the run. The request is served
    // only inside Stop, so the stop comes while this holds the worker.
    if (Line == "tail" && Type == TOutputType::otEntireLine)
      platform::MainThreadQueue::Instance().Synchronize([] {});
  };
  Runner.CommandLine = Child({"grandchild", "w", "tail"});
  Runner.Execute();
  ASSERT_TRUE(Eventually([&] { return Runner.Lines.Count() == 2; }));
  const int Grandchild = testing::NumberAfter(Runner.Lines, "grandchild");
  ASSERT_TRUE(testing::IsOwnDescendant(Grandchild));
  Runner.Stop();
  EXPECT_EQ(Runner.ExitCode(), 0);  // the child had ended by itself
  EXPECT_TRUE(testing::OwnProcessEnds(Grandchild));
  EXPECT_TRUE(testing::SignalOwn(Grandchild, SIGKILL));  // should the stop have left it
}

TEST(ChildProcess, StopsAtRandomMomentsAroundTheChildsEndNeverLeaveAGrandchild) {
  // The child ends by itself with 0, 0 to 2 ms after its first line, and the stop comes 0
  // to 0.4 ms after that end's earliest moment, so that it falls before, across and after
  // it. The run's exit code tells whether the stop reached the child while it ran
  // (128 + SIGKILL): then the grandchild in its group must end too. A stop that came after
  // the child's own end may leave it.
  std::mt19937 Random(42);
  int KilledByTheStop = 0;
  int EndedByItself = 0;
  for (int I = 0; I < 300; ++I) {
    SCOPED_TRACE("round " + std::to_string(I));
    const unsigned Pause = Random() % 3;
    TCommandRunner Runner;
    Runner.CommandLine = Child({"grandchild", "s", std::to_string(Pause), "w", "tail"});
    Runner.Execute();
    // The window is a fraction of a millisecond wide: wait for the first line without sleeping.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Runner.Lines.Count() < 1 && std::chrono::steady_clock::now() < Deadline)
      std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::microseconds(Random() % (Pause * 1000 + 400)));
    Runner.Stop();
    const int Grandchild = testing::NumberAfter(Runner.Lines, "grandchild");
    ASSERT_TRUE(testing::IsOwnDescendant(Grandchild));
    const bool Killed = Runner.ExitCode() == 128 + SIGKILL;
    const auto GrandchildEnded =
        Killed ? testing::OwnProcessEnds(Grandchild) : ::testing::AssertionSuccess();
    ASSERT_TRUE(testing::SignalOwn(Grandchild, SIGKILL));  // whatever the stop left
    ASSERT_TRUE(GrandchildEnded);
    if (Killed) {
      ++KilledByTheStop;
    } else {
      ASSERT_EQ(Runner.ExitCode(), 0);  // the only other way this child ends
      ++EndedByItself;
    }
  }
  RecordProperty("KilledByTheStop", KilledByTheStop);
  RecordProperty("EndedByItself", EndedByItself);
  // Both kinds of round took place: about half of them each on an idle machine.
  EXPECT_GT(KilledByTheStop, 0);
  EXPECT_GT(EndedByItself, 0);
}

TEST(ChildProcess, ExitCodesSurviveAnInheritedIgnoredSigchld) {
  ::signal(SIGCHLD, SIG_IGN);  // the system would reap children by itself
  TCommandRunner Runner;
  Runner.CommandLine = Child({"x", "3"});
  Runner.Execute();
  ASSERT_TRUE(Eventually([&] { return !Runner.IsRunning(); }));
  Runner.Stop();
  ::signal(SIGCHLD, SIG_DFL);
  EXPECT_EQ(Runner.ExitCode(), 3);
}

TEST(ChildProcess, AGrandchildHoldingTheOutputOpenDoesNotHoldTheRun) {
  TCommandRunner Runner;
  Runner.CommandLine = Child({"grandchild", "w", "parent done\\n"});
  Runner.Execute();
  ASSERT_TRUE(Eventually([&] { return !Runner.IsRunning(); }));
  Runner.Stop();
  EXPECT_EQ(Runner.ExitCode(), 0);
  EXPECT_EQ(Runner.Lines.Count(), 2);
  EXPECT_TRUE(testing::SignalOwn(testing::NumberAfter(Runner.Lines, "grandchild"), SIGKILL));
}

}  // namespace
}  // namespace marlovent
