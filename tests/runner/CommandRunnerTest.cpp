/*
 * Tests TCommandRunner by running the test child with step lists and checking the results from the
 * test thread. Execute starts a run and returns while the child still works. IsRunning stays true
 * until the child has ended and every line is delivered. Stop ends the run, killing a child that
 * is still alive, and returns only after OnTerminated. Handlers run off the test thread. Several
 * handlers call Synchronize, Execute or Stop, to check that Stop serves main-thread requests while
 * it waits and that nested calls neither deadlock nor start a second run.
 */
#include "runner/CommandRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/MainThreadQueue.h"
#include "runner/ProcessTimer.h"
#include "tests/runner/RunnerTestSupport.h"

namespace marlovent {
namespace {

using testing::Beginning;
using testing::Child;
using testing::Entire;
using testing::Eventually;
using testing::TRecorder;

// Only an empty CommandLine is refused. The second half checks that a refused Execute after a
// finished run leaves that run's lines and exit code in place.
TEST(CommandRunner, EmptyCommandLineIsRefusedAndLeavesEverythingAsItWas) {
  TCommandRunner Runner;
  try {
    Runner.Execute();
    FAIL() << "no exception";
  } catch (const ECommandRunner& Error) {
    EXPECT_STREQ(Error.what(), "No Commandline to execute");
  }
  EXPECT_EQ(Runner.ProcessTimer(), nullptr);  // no timer was created
  EXPECT_FALSE(Runner.IsRunning());

  Runner.CommandLine = Child({"w", "kept\\n"});
  Runner.Execute();
  ASSERT_TRUE(Eventually([&] { return !Runner.IsRunning(); }));
  Runner.Stop();
  Runner.CommandLine.clear();
  EXPECT_THROW(Runner.Execute(), ECommandRunner);
  EXPECT_EQ(Runner.Lines.Snapshot(), std::vector<std::string>{"kept"});
  EXPECT_EQ(Runner.ExitCode(), 0);
}

TEST(CommandRunner, IsRunningFromExecuteUntilAllOutputIsDelivered) {
  TCommandRunner Runner;
  TRecorder Recorder(Runner);
  // The child writes nothing for 300 ms: the margin for the three looks right after Execute.
  Runner.CommandLine = Child({"s", "300", "burst", "65536"});
  Runner.Execute();
  EXPECT_TRUE(Runner.IsRunning());  // before the child has written anything
  EXPECT_EQ(Runner.Lines.Count(), 0);
  EXPECT_EQ(Runner.ExitCode(), std::nullopt);
  ASSERT_TRUE(Eventually([&] { return !Runner.IsRunning(); }));
  // Not running any more: the output is complete without Stop having been called.
  EXPECT_EQ(Runner.Lines.Count(), 1024);
  ASSERT_TRUE(Recorder.WaitTerminated());
  Runner.Stop();
  EXPECT_EQ(Recorder.OrderFaults(), 0);
  EXPECT_EQ(Runner.Lines.Count(), 1024);  // Stop keeps the lines
}

TEST(CommandRunner, SecondRunClearsLinesAndRestartsTheCounters) {
  TCommandRunner Runner;
  // The 1100 ms sleep keeps the run alive long enough for TimeAfterBeginning to reach at least 1.
  Runner.CommandLine = Child({"w", "one\\ntwo\\n", "s", "1100"});
  Runner.Execute();
  ASSERT_TRUE(Eventually([&] { return !Runner.IsRunning(); }));
  Runner.Stop();
  const TProcessTimer* Timer = Runner.ProcessTimer();
  ASSERT_NE(Timer, nullptr);
  EXPECT_GE(Timer->TimeAfterBeginning.load(), 1);

  Runner.CommandLine = Child({"w", "three\\n"});
  Runner.Execute();
  EXPECT_EQ(Runner.ProcessTimer(), Timer);  // the same timer, counting from 0 again
  EXPECT_EQ(Timer->TimeAfterBeginning.load(), 0);
  ASSERT_TRUE(Eventually([&] { return !Runner.IsRunning(); }));
  Runner.Stop();
  EXPECT_EQ(Runner.Lines.Snapshot(), std::vector<std::string>{"three"});
}

TEST(CommandRunner, StopWithoutARunAndStopTwiceDoNothing) {
  TCommandRunner Runner;
  Runner.Stop();
  Runner.CommandLine = Child({"w", "x\\n"});
  Runner.Execute();
  ASSERT_TRUE(Eventually([&] { return !Runner.IsRunning(); }));
  Runner.Stop();
  Runner.Stop();
  EXPECT_EQ(Runner.Lines.Snapshot(), std::vector<std::string>{"x"});
  EXPECT_FALSE(Runner.IsRunning());
}

TEST(CommandRunner, PropertiesChangedDuringARunReachOnlyTheNextRun) {
  TCommandRunner Runner;
  TRecorder Recorder(Runner);
  // "first" comes after 200 ms and "late" 1.5 s later. The changes below land during that sleep,
  // and the run still uses the handlers, line and limit it started with.
  Runner.CommandLine = Child({"s", "200", "w", "first\\n", "s", "1500", "w", "late\\n"});
  Runner.Execute();
  std::atomic<int> Other{0};
  Runner.OnNewLine = [&](TCommandRunner&, const std::string&, TOutputType) { ++Other; };
  Runner.OnTerminated = nullptr;
  Runner.CommandLine = Child({"w", "second\\n"});
  Runner.MaxTimeAfterBeginning = 1;  // would end this run before "late"
  ASSERT_TRUE(Recorder.WaitTerminated());
  Runner.Stop();
  EXPECT_EQ(Recorder.Deliveries(), (std::vector{Entire("first"), Entire("late")}));
  EXPECT_EQ(Other, 0);

  Runner.MaxTimeAfterBeginning = 0;
  Runner.Execute();
  ASSERT_TRUE(Eventually([&] { return !Runner.IsRunning(); }));
  Runner.Stop();
  EXPECT_EQ(Other, 1);
  // Still 1: the second run took the cleared OnTerminated, so the recorder heard only the first
  // run's end.
  EXPECT_EQ(Recorder.Terminated(), 1);
}

TEST(CommandRunner, StopDuringOutputKillsTheChildAndEndsWithOneEntireLine) {
  TCommandRunner Runner;
  TRecorder Recorder(Runner);
  // "partial" has no line feed, so it arrives first as a beginning. Stop must deliver it once more
  // as an entire line before the run ends.
  Runner.CommandLine = Child({"w", "partial", "s", "30000"});
  Runner.Execute();
  ASSERT_TRUE(Eventually([&] { return !Recorder.Deliveries().empty(); }));
  const auto Started = std::chrono::steady_clock::now();
  Runner.Stop();
  // The child would sleep 30 s, so returning within 5 s shows that Stop killed it rather than
  // waiting.
  EXPECT_LT(std::chrono::steady_clock::now() - Started, std::chrono::seconds(5));
  EXPECT_EQ(Recorder.Terminated(), 1);  // Stop returned after OnTerminated
  const auto Deliveries = Recorder.Deliveries();
  ASSERT_GE(Deliveries.size(), 2u);
  EXPECT_EQ(Deliveries.front(), Beginning("partial"));
  EXPECT_EQ(Deliveries.back(), Entire("partial"));
  EXPECT_EQ(Runner.Lines.Snapshot(), std::vector<std::string>{"partial"});
  // A child killed by a signal is recorded as 128 plus the signal number.
  EXPECT_EQ(Runner.ExitCode(), 128 + SIGKILL);
  EXPECT_FALSE(Runner.IsRunning());
}

TEST(CommandRunner, StopDuringAFloodOfOutputReturns) {
  TCommandRunner Runner;
  TRecorder Recorder(Runner);
  // 100000000 lines of 40 bytes is 4000000000 bytes, far more than the test waits for. Output is
  // still flowing when Stop is called, and Stop must still return and end on an entire line.
  Runner.CommandLine = Child({"lines", "100000000", "40"});
  Runner.Execute();
  ASSERT_TRUE(Eventually([&] { return Runner.Lines.Count() > 1000; }));
  Runner.Stop();
  EXPECT_EQ(Recorder.Terminated(), 1);
  EXPECT_EQ(Recorder.OrderFaults(), 0);
  EXPECT_EQ(Runner.ExitCode(), 128 + SIGKILL);
  const auto Deliveries = Recorder.Deliveries();
  ASSERT_FALSE(Deliveries.empty());
  EXPECT_EQ(Deliveries.back().Type, TOutputType::otEntireLine);
}

TEST(CommandRunner, AProgramThatDoesNotExistEndsItsRunWithTheError) {
  TCommandRunner Runner;
  TRecorder Recorder(Runner);
  Runner.CommandLine = "/nonexistent/ffmpeg -i a.rmvb";
  Runner.Execute();
  ASSERT_TRUE(Recorder.WaitTerminated());
  EXPECT_FALSE(Runner.IsRunning());
  Runner.Stop();
  // A missing program does not make Execute throw. The run ends with RunError set, no exit code,
  // no lines and one OnTerminated.
  EXPECT_EQ(Runner.RunError(), "/nonexistent/ffmpeg -i a.rmvb doesn't exist.");
  EXPECT_EQ(Runner.ExitCode(), std::nullopt);
  EXPECT_TRUE(Recorder.Deliveries().empty());
  EXPECT_EQ(Runner.Lines.Count(), 0);
  EXPECT_EQ(Recorder.Terminated(), 1);

  Runner.CommandLine = "   ";  // nothing to start either
  Runner.Execute();
  Runner.Stop();
  // Three blanks pass the empty check and fail like a missing program; the message is the line
  // followed by " doesn't exist.".
  EXPECT_EQ(Runner.RunError(), "    doesn't exist.");
}

TEST(CommandRunner, AThrowingLineHandlerEndsTheRunAndIsReported) {
  TCommandRunner Runner;
  std::atomic<int> Calls{0};
  std::atomic<int> Ends{0};
  Runner.OnNewLine = [&](TCommandRunner&, const std::string&, TOutputType) {
    ++Calls;
    throw std::runtime_error("handler broke");
  };
  Runner.OnTerminated = [&](TCommandRunner&) { ++Ends; };
  // Both lines are written in one go, yet the handler is called once. Its exception ends the run,
  // the child is killed, and the message becomes RunError.
  Runner.CommandLine = Child({"w", "a\\nb\\n", "s", "30000"});
  Runner.Execute();
  ASSERT_TRUE(Eventually([&] { return !Runner.IsRunning(); }));
  Runner.Stop();
  EXPECT_EQ(Runner.RunError(), "handler broke");
  EXPECT_EQ(Calls, 1);  // a broken handler gets nothing more
  EXPECT_EQ(Ends, 1);
  EXPECT_EQ(Runner.ExitCode(), 128 + SIGKILL);  // the child did not outlive the run
}

TEST(CommandRunner, OnStartedTellsTheChildsIdBeforeAnyOutput) {
  TCommandRunner Runner;
  std::atomic<int> Calls{0};
  std::atomic<unsigned long> Id{0};
  std::atomic<int> LinesBefore{-1};
  Runner.OnStarted = [&](TCommandRunner& Sender) {
    ++Calls;
    Id = Sender.ChildProcessId().value_or(0);
    LinesBefore = static_cast<int>(Sender.Lines.Count());
  };
  Runner.CommandLine = Child({"pid"});
  Runner.Execute();
  ASSERT_TRUE(Eventually([&] { return !Runner.IsRunning(); }));
  Runner.Stop();
  EXPECT_EQ(Calls, 1);
  // OnStarted saw no stored line, so it ran before any output was taken in.
  EXPECT_EQ(LinesBefore, 0);
  EXPECT_EQ(Runner.Lines.Snapshot(), std::vector<std::string>{"pid " + std::to_string(Id)});
  EXPECT_EQ(Runner.ChildProcessId(), std::nullopt);  // the run has ended

  // A handler that throws ends the run, as a broken line handler does.
  Runner.OnStarted = [](TCommandRunner&) { throw std::runtime_error("start broke"); };
  Runner.CommandLine = Child({"s", "30000"});
  Runner.Execute();
  ASSERT_TRUE(Eventually([&] { return !Runner.IsRunning(); }));
  Runner.Stop();
  EXPECT_EQ(Runner.RunError(), "start broke");
}

TEST(CommandRunner, AThrowingEndHandlerIsReportedAndStopReturns) {
  TCommandRunner Runner;
  Runner.OnTerminated = [](TCommandRunner&) { throw std::logic_error("end broke"); };
  Runner.CommandLine = Child({"w", "x\\n", "x", "2"});
  Runner.Execute();
  // Stop comes right after Execute, while the child may still be running. Stop must still return,
  // and the exception from OnTerminated becomes RunError.
  Runner.Stop();
  EXPECT_EQ(Runner.RunError(), "end broke");
  EXPECT_FALSE(Runner.IsRunning());
}

// One row: child steps and the exit code the runner must record.
struct ExitCase {
  std::vector<std::string> Steps;
  int Code;
};

// Lets gtest print a failing row as its steps and expected code.
void PrintTo(const ExitCase& Case, std::ostream* Out) {
  *Out << ::testing::PrintToString(Case.Steps) << " -> " << Case.Code;
}

class ExitCodeTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitCodeTest, IsRecordedAtTheEndOfTheRun) {
  TCommandRunner Runner;
  Runner.CommandLine = Child(GetParam().Steps);
  Runner.Execute();
  ASSERT_TRUE(Eventually([&] { return !Runner.IsRunning(); }));
  EXPECT_EQ(Runner.ExitCode(), GetParam().Code);
  Runner.Stop();
  EXPECT_EQ(Runner.RunError(), "");
}

// The child's k step sleeps a second after sending the signal. With ignterm the child therefore
// survives SIGTERM and reaches x 4.
std::vector<ExitCase> ExitCases() {
  return {
      ExitCase{{}, 0},
      ExitCase{{"x", "3"}, 3},
      ExitCase{{"x", "255"}, 255},
#ifndef _WIN32  // signals
      ExitCase{{"k", "15"}, 128 + 15},
      ExitCase{{"k", "9"}, 128 + 9},
      ExitCase{{"ignterm", "k", "15", "x", "4"}, 4},
#endif
  };
}

// The codes in the table all differ, so the names made from them are unique.
INSTANTIATE_TEST_SUITE_P(Table, ExitCodeTest, ::testing::ValuesIn(ExitCases()),
                         [](const auto& Info) { return "Code" + std::to_string(Info.param.Code); });

TEST(CommandRunner, StopServesHandlersThatWaitForTheInterfaceThread) {
  TCommandRunner Runner;
  int Position = 0;  // belongs to the interface thread, like a progress bar
  Runner.OnNewLine = [&](TCommandRunner&, const std::string& Line, TOutputType Type) {
    if (Type != TOutputType::otEntireLine) return;
    platform::MainThreadQueue::Instance().Synchronize(
        [&] { Position = static_cast<int>(Line.size()); });
  };
  Runner.OnTerminated = [&](TCommandRunner&) {
    platform::MainThreadQueue::Instance().Synchronize([&] { Position = -1; });
  };
  // The first entire line's handler blocks in Synchronize, because the test thread serves no
  // requests before Stop. Stop must serve that request and then OnTerminated's own request, which
  // leaves Position at -1.
  Runner.CommandLine = Child({"lines", "2000", "10", "s", "30000"});
  Runner.Execute();
  // The first line's handler now waits for this thread, which serves it only in Stop.
  ASSERT_TRUE(Eventually([&] { return Runner.Lines.Count() >= 1; }));
  Runner.Stop();  // must not deadlock with a handler inside Synchronize
  EXPECT_EQ(Position, -1);
}

TEST(CommandRunner, AHandlerThatAsksTheInterfaceThreadToStopItsRunDoesNotDeadlock) {
  TCommandRunner Runner;
  std::atomic<bool> Refused{false};
  Runner.OnNewLine = [&](TCommandRunner& Sender, const std::string& Line, TOutputType) {
    if (Line != "stop") return;
    platform::MainThreadQueue::Instance().Synchronize([&] {
      try {
        Sender.Execute();  // cannot wait here for the run that waits for us
      } catch (const ECommandRunner&) {
        Refused = true;
      }
      Sender.Stop();
    });
  };
  Runner.CommandLine = Child({"w", "stop\\n", "s", "30000"});
  Runner.Execute();
  // An event loop serving requests until the run has ended.
  platform::MainThreadQueue::Instance().WaitUntil([&] { return !Runner.IsRunning(); });
  Runner.Stop();
  EXPECT_TRUE(Refused);
  // The nested Stop inside the served request killed the child.
  EXPECT_EQ(Runner.ExitCode(), 128 + SIGKILL);
}

// A's Stop waits in OnTerminated until B's handler, which is served by that same Stop, calls
// A.Execute and A.Stop. The nested Stop must wait for the same run instead of starting another
// one.
TEST(CommandRunner, AStopServedDuringAnotherStopWaitsForTheSameRun) {
  TCommandRunner A;
  TCommandRunner B;
  std::atomic<int> AEnds{0};
  std::mutex ServedMutex;
  std::condition_variable ServedChanged;
  bool Served = false;
  A.OnTerminated = [&](TCommandRunner&) {
    // Keeps A's Stop waiting until it serves B's request; the limit only bounds a broken run.
    std::unique_lock Lock(ServedMutex);
    ServedChanged.wait_for(Lock, std::chrono::seconds(20), [&] { return Served; });
    ++AEnds;
  };
  A.CommandLine = Child({"s", "30000"});
  int EndsSeenByNestedStop = -1;
  bool ExecuteRefused = false;
  B.OnNewLine = [&](TCommandRunner&, const std::string&, TOutputType) {
    platform::MainThreadQueue::Instance().Synchronize([&] {
      {
        const std::lock_guard Lock(ServedMutex);
        Served = true;
      }
      ServedChanged.notify_all();
      try {
        A.Execute();
      } catch (const ECommandRunner&) {
        ExecuteRefused = true;
      }
      A.Stop();
      EndsSeenByNestedStop = AEnds;
    });
  };
  B.CommandLine = Child({"w", "now\\n"});
  A.Execute();
  B.Execute();
  A.Stop();  // B's request comes while this waits
  EXPECT_TRUE(ExecuteRefused);
  EXPECT_EQ(EndsSeenByNestedStop, 1);  // the nested Stop returned after OnTerminated
  EXPECT_FALSE(A.IsRunning());
  EXPECT_EQ(A.ExitCode(), 128 + SIGKILL);
  B.Stop();
  // A is idle again and runs normally.
  A.OnTerminated = nullptr;
  A.CommandLine = Child({"w", "again\\n"});
  A.Execute();
  ASSERT_TRUE(Eventually([&] { return !A.IsRunning(); }));
  A.Stop();
  EXPECT_EQ(A.ExitCode(), 0);
  EXPECT_EQ(A.Lines.Snapshot(), std::vector<std::string>{"again"});
}

TEST(CommandRunner, ExecuteDuringARunStopsItFirst) {
  TCommandRunner Runner;
  std::atomic<int> Ends{0};
  Runner.OnTerminated = [&](TCommandRunner&) { ++Ends; };
  Runner.CommandLine = Child({"w", "old\\n", "s", "30000"});
  Runner.Execute();
  ASSERT_TRUE(Eventually([&] { return Runner.Lines.Count() == 1; }));
  Runner.CommandLine = Child({"w", "new\\n"});
  Runner.Execute();
  // Execute ended the old run before returning, so its OnTerminated has already run once; the
  // second end belongs to the new run.
  EXPECT_EQ(Ends, 1);
  ASSERT_TRUE(Eventually([&] { return !Runner.IsRunning(); }));
  Runner.Stop();
  EXPECT_EQ(Ends, 2);
  EXPECT_EQ(Runner.Lines.Snapshot(), std::vector<std::string>{"new"});
}

TEST(CommandRunner, DestroyingARunningRunnerStopsTheRun) {
  std::atomic<int> Ends{0};
  int Pid = -1;
  {
    TCommandRunner Runner;
    Runner.OnTerminated = [&](TCommandRunner&) { ++Ends; };
    Runner.CommandLine = Child({"pid", "s", "30000"});
    Runner.Execute();
    ASSERT_TRUE(Eventually([&] { return Runner.Lines.Count() == 1; }));
    Pid = testing::NumberAfter(Runner.Lines, "pid");
    ASSERT_TRUE(testing::IsOwnDescendant(Pid));
  }
  EXPECT_EQ(Ends, 1);
  EXPECT_TRUE(Eventually([&] { return testing::ProcessGone(Pid); }));
}

TEST(CommandRunner, AHandlerMayAskItsOwnRunToStopButNotToRunAgain) {
  TCommandRunner Runner;
  std::atomic<bool> Refused{false};
  Runner.OnNewLine = [&](TCommandRunner& Sender, const std::string& Line, TOutputType) {
    if (Line != "enough") return;
    try {
      Sender.Execute();
    } catch (const ECommandRunner&) {
      Refused = true;
    }
    // Inside the runner's own handler Execute is refused, while Stop is accepted and kills the
    // child; "enough" stays the only line.
    Sender.Stop();
  };
  Runner.CommandLine = Child({"w", "enough\\n", "s", "30000"});
  Runner.Execute();
  ASSERT_TRUE(Eventually([&] { return !Runner.IsRunning(); }));
  Runner.Stop();
  EXPECT_TRUE(Refused);
  EXPECT_EQ(Runner.ExitCode(), 128 + SIGKILL);
  EXPECT_EQ(Runner.Lines.Snapshot(), std::vector<std::string>{"enough"});
}

}  // namespace
}  // namespace marlovent
