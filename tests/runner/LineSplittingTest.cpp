// How the runner cuts a child's output into lines: each chunk below is one write of the
// child, made once the runner has read the one before, so that each reaches the runner in
// a read of its own.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <atomic>
#include <fstream>

#include "runner/CommandRunner.h"
#include "tests/runner/RunnerTestSupport.h"

namespace marlovent {
namespace {

using testing::Beginning;
using testing::Entire;
using testing::TDelivery;

// Deliveries are the expected handler calls, in order. Lines are what the runner keeps, which is
// only the entire lines.
struct SplitCase {
  const char* Name;
  std::vector<std::string> Chunks;  // escaped for the test child
  std::vector<TDelivery> Deliveries;
  std::vector<std::string> Lines;
};

void PrintTo(const SplitCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class LineSplittingTest : public ::testing::TestWithParam<SplitCase> {};

// Puts a "drain" between consecutive chunks and none after the last. For example, {"ab", "cd"}
// becomes w ab drain w cd, so each chunk arrives in its own read.
TEST_P(LineSplittingTest, DeliversAndKeepsLinesAsTheyEnd) {
  std::vector<std::string> Steps;
  for (const auto& Chunk : GetParam().Chunks) {
    if (!Steps.empty()) Steps.push_back("drain");
    Steps.insert(Steps.end(), {"w", Chunk});
  }
  TCommandRunner Runner;
  testing::TRecorder Recorder(Runner);
  Runner.CommandLine = testing::Child(Steps);
  Runner.Execute();
  ASSERT_TRUE(Recorder.WaitTerminated());
  // Stop comes only after termination is seen, so it ends nothing early.
  Runner.Stop();
  EXPECT_EQ(Recorder.Deliveries(), GetParam().Deliveries);
  EXPECT_EQ(Runner.Lines.Snapshot(), GetParam().Lines);
  EXPECT_EQ(Recorder.Terminated(), 1);
  EXPECT_EQ(Recorder.OrderFaults(), 0);
  EXPECT_EQ(Runner.ExitCode(), 0);
  EXPECT_EQ(Runner.RunError(), "");
}

// As in the splitter tests, a CR that ends one read and an LF that starts the next give an empty
// line between them. CrCrLf gives "a", then an empty line from CR LF. A NUL is dropped even inside
// a long line, and text with no line end comes as Beginning, then Entire.
INSTANTIATE_TEST_SUITE_P(
    Table, LineSplittingTest,
    ::testing::Values(
        SplitCase{"CrLfAndLf", {"a\\r\\nb\\n"}, {Entire("a"), Entire("b")}, {"a", "b"}},
        SplitCase{
            "LineAcrossReads", {"abc", "def\\n"}, {Beginning("abc"), Entire("abcdef")}, {"abcdef"}},
        SplitCase{
            "UnfinishedLineGrowsFromItsStart",
            {"ab", "cd", "e\\nf"},
            {Beginning("ab"), Beginning("abcd"), Entire("abcde"), Beginning("f"), Entire("f")},
            {"abcde", "f"}},
        SplitCase{
            "ProgressWithCrOnly", {"10%\\r20%\\r"}, {Entire("10%"), Entire("20%")}, {"10%", "20%"}},
        SplitCase{"CrCrLf",
                  {"a\\r\\r\\nb"},
                  {Entire("a"), Entire(""), Beginning("b"), Entire("b")},
                  {"a", "", "b"}},
        SplitCase{"CrEndsOneReadLfBeginsTheNext",
                  {"x\\r", "\\ny\\n"},
                  {Entire("x"), Entire(""), Entire("y")},
                  {"x", "", "y"}},
        SplitCase{"OneByteReads",
                  {"a", "b", "\\n", "c", "\\r", "\\n", "d"},
                  {Beginning("a"), Beginning("ab"), Entire("ab"), Beginning("c"), Entire("c"),
                   Entire(""), Beginning("d"), Entire("d")},
                  {"ab", "c", "", "d"}},
        SplitCase{"TwoEmptyLines", {"\\n\\n"}, {Entire(""), Entire("")}, {"", ""}},
        SplitCase{"NulDropped", {"a\\0b\\n"}, {Entire("ab")}, {"ab"}},
        SplitCase{"OnlyNul", {"\\0\\0"}, {}, {}},
        SplitCase{"TextWithoutLineEnd", {"done"}, {Beginning("done"), Entire("done")}, {"done"}},
        SplitCase{"NoOutput", {}, {}, {}},
        SplitCase{"HighBytesUnchanged",
                  {"\\xe8\\xbd\\xac\\xff\\x80\\n"},
                  {Entire("\xe8\xbd\xac\xff\x80")},
                  {"\xe8\xbd\xac\xff\x80"}},
        SplitCase{"LongLineWithSpecialsPastSixteenBytes",
                  {"0123456789abcdefghij\\rklmnopqrstuvwxyz0123\\0456\\n"},
                  {Entire("0123456789abcdefghij"), Entire("klmnopqrstuvwxyz0123456")},
                  {"0123456789abcdefghij", "klmnopqrstuvwxyz0123456"}}),
    [](const ::testing::TestParamInfo<SplitCase>& Info) { return std::string(Info.param.Name); });

// While the handler for "a" holds the worker, the child writes "b\n" and exits. "b" must still be
// delivered after the child has ended.
TEST(LineSplitting, OutputWrittenJustBeforeTheEndIsDeliveredWhileAHandlerIsSlow) {
  TCommandRunner Runner;
  testing::TRecorder Recorder(Runner);
  // Keeps the recorder's handler so the wrapper can pass each delivery on, and the recorder still
  // sees all of them.
  const auto Record = Runner.OnNewLine;
  Runner.OnNewLine = [&](TCommandRunner& Sender, const std::string& Line, TOutputType Type) {
    Record(Sender, Line, Type);
    // The child writes its last line and ends while this handler holds the worker.
    if (Line == "a") {
      // The child's first line carries its pid. The handler blocks the worker for up to 10 seconds
      // until the child has ended.
      const auto Child = testing::OpenProcess(testing::NumberAfter(Sender.Lines, "pid"));
      EXPECT_TRUE(Child.Valid() && testing::EndsWithin(Child, std::chrono::seconds(10)));
    }
  };
  Runner.CommandLine = testing::Child({"pid", "w", "a\\n", "drain", "w", "b\\n"});
  Runner.Execute();
  ASSERT_TRUE(Recorder.WaitTerminated());
  Runner.Stop();
  auto Deliveries = Recorder.Deliveries();
  ASSERT_FALSE(Deliveries.empty());
  // The first delivery is the child's pid line, which this test does not check.
  Deliveries.erase(Deliveries.begin());  // the pid
  EXPECT_EQ(Deliveries, (std::vector{Entire("a"), Entire("b")}));
  EXPECT_EQ(Recorder.OrderFaults(), 0);
}

#ifndef _WIN32  // signals
// Atomic because the signal handler runs on the worker thread while the test thread reads the
// count.
std::atomic<int> Interruptions{0};

void CountInterruption(int) {
  ++Interruptions;
}

// Installs Handler for Signal without SA_RESTART for as long as it lives.
class TInterruptingHandler {
 public:
  TInterruptingHandler(int Signal, void (*Handler)(int)) : FSignal(Signal) {
    // The zeroed struct leaves sa_flags at 0, so there is no SA_RESTART and an interrupted poll
    // returns EINTR instead of resuming.
    struct sigaction Action {};
    Action.sa_handler = Handler;
    sigemptyset(&Action.sa_mask);
    // The previous action is restored in the destructor only if this install succeeded.
    FInstalled = ::sigaction(Signal, &Action, &FPrevious) == 0;
  }
  ~TInterruptingHandler() {
    if (FInstalled) ::sigaction(FSignal, &FPrevious, nullptr);
  }
  TInterruptingHandler(const TInterruptingHandler&) = delete;
  TInterruptingHandler& operator=(const TInterruptingHandler&) = delete;
  bool Installed() const { return FInstalled; }

 private:
  int FSignal;
  struct sigaction FPrevious {};
  bool FInstalled = false;
};

// Whether the thread Tid of this process sleeps in poll.
bool SleepsInPoll(pid_t Tid) {
  // The first field of this file is the number of the system call the thread is blocked in. A
  // running thread gives no number, so the extraction fails and this returns false.
  std::ifstream Syscall("/proc/self/task/" + std::to_string(Tid) + "/syscall");
  long Number = -1;
  return Syscall >> Number && (Number == SYS_poll || Number == SYS_ppoll);
}

TEST(LineSplitting, OutputAfterAnInterruptedWaitIsDelivered) {
  // A signal whose handler asks for no restart interrupts the worker's wait; the read after
  // it finds errno still at EINTR and must count all the same.
  const TInterruptingHandler Handler(SIGUSR1, CountInterruption);
  ASSERT_TRUE(Handler.Installed());
  // The counter is global, so it starts from zero for this test.
  Interruptions = 0;

  TCommandRunner Runner;
  testing::TRecorder Recorder(Runner);
  const auto Record = Runner.OnNewLine;
  std::mutex WorkerMutex;
  pthread_t Worker{};
  pid_t WorkerTid = 0;
  // Each delivery runs on the worker, so the handler learns the worker's pthread and kernel thread
  // id from the first line, "usr1 N".
  Runner.OnNewLine = [&](TCommandRunner& Sender, const std::string& Line, TOutputType Type) {
    Record(Sender, Line, Type);
    const std::lock_guard Lock(WorkerMutex);
    Worker = ::pthread_self();
    WorkerTid = static_cast<pid_t>(::syscall(SYS_gettid));
  };
  // The child says it waits for SIGUSR1 and writes nothing more until then. It stays until
  // its last line has been read, so that a read cycle that wrongly reads again meets an
  // empty pipe rather than the end of the output (where it would never stop).
  Runner.CommandLine = testing::Child({"usr1", "w", "after\\n", "drain"});
  Runner.Execute();
  // Waits until the worker is known and blocked in poll, so the signal interrupts the wait and not
  // some other step.
  ASSERT_TRUE(testing::Eventually([&] {
    const std::lock_guard Lock(WorkerMutex);
    return WorkerTid != 0 && SleepsInPoll(WorkerTid);
  }));
  {
    const std::lock_guard Lock(WorkerMutex);
    // pthread_kill sends SIGUSR1 to the worker thread alone. The lock is held because the handler
    // writes Worker.
    ASSERT_EQ(::pthread_kill(Worker, SIGUSR1), 0);
  }
  ASSERT_TRUE(testing::Eventually([] { return Interruptions.load() == 1; }));
  // After the interruption, the child is told to write "after".
  ASSERT_TRUE(testing::SignalOwn(testing::NumberAfter(Runner.Lines, "usr1"), SIGUSR1));
  ASSERT_TRUE(Recorder.WaitTerminated());
  Runner.Stop();
  const auto Lines = Runner.Lines.Snapshot();
  // The lines are the child's "usr1" line and then "after".
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[1], "after");
  EXPECT_EQ(Runner.ExitCode(), 0);
}
#endif

struct StopCase {
  const char* Name;
  std::string Output;  // one write, escaped for the test child
  TDelivery StopAt;    // the handler asks for the stop when it gets this
  std::vector<TDelivery> Deliveries;
  std::vector<std::string> Lines;
};

void PrintTo(const StopCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class StopRequestTest : public ::testing::TestWithParam<StopCase> {};

// The child sleeps 30 seconds after writing, so an exit code of 128 + SIGKILL shows that the stop
// asked for from inside the handler killed it.
TEST_P(StopRequestTest, DropsTheRestOfTheReadAndEndsTheUnfinishedLine) {
  const auto& Case = GetParam();
  TCommandRunner Runner;
  testing::TRecorder Recorder(Runner);
  const auto Record = Runner.OnNewLine;
  Runner.OnNewLine = [&](TCommandRunner& Sender, const std::string& Line, TOutputType Type) {
    Record(Sender, Line, Type);
    if (TDelivery{Line, Type} == Case.StopAt) Sender.Stop();
  };
  Runner.CommandLine = testing::Child({"w", Case.Output, "s", "30000"});
  Runner.Execute();
  ASSERT_TRUE(Recorder.WaitTerminated());
  Runner.Stop();
  EXPECT_EQ(Recorder.Deliveries(), Case.Deliveries);
  EXPECT_EQ(Runner.Lines.Snapshot(), Case.Lines);
  EXPECT_EQ(Runner.ExitCode(), 128 + SIGKILL);
}

// Stopping on "a" drops "b" and "c". Stopping on Beginning("keep") still ends that line, giving
// Entire("keep").
INSTANTIATE_TEST_SUITE_P(
    Table, StopRequestTest,
    ::testing::Values(
        StopCase{"AfterACompleteLine", "a\\nb\\nc", Entire("a"), {Entire("a")}, {"a"}},
        StopCase{"OnAnUnfinishedLine",
                 "keep",
                 Beginning("keep"),
                 {Beginning("keep"), Entire("keep")},
                 {"keep"}}),
    [](const ::testing::TestParamInfo<StopCase>& Info) { return std::string(Info.param.Name); });

TEST(LineSplitting, AMebibyteBurstArrivesWhole) {
  TCommandRunner Runner;
  std::atomic<long> Bytes{0};
  std::atomic<int> Complete{0};
  Runner.OnNewLine = [&](TCommandRunner&, const std::string& Line, TOutputType Type) {
    if (Type == TOutputType::otEntireLine) {
      ++Complete;
      // The +1 counts the line end taken off each line, so the total matches the bytes written.
      Bytes += static_cast<long>(Line.size()) + 1;
    }
  };
  Runner.CommandLine = testing::Child({"burst", "1048576"});
  Runner.Execute();
  ASSERT_TRUE(testing::Eventually([&] { return !Runner.IsRunning(); }));
  Runner.Stop();
  EXPECT_EQ(Runner.ExitCode(), 0);
  const auto Lines = Runner.Lines.Snapshot();
  // 1048576 / 64 = 16384 lines, each 63 letters plus a newline.
  ASSERT_EQ(Lines.size(), 16384u);
  EXPECT_EQ(Complete, 16384);
  EXPECT_EQ(Bytes, 1048576);
  // Every 1001st line is checked. Its first letter follows its byte offset I * 64 modulo 26. For
  // example, I = 1001 gives 64064 % 26 = 0, which is 'a'.
  for (std::size_t I = 0; I < Lines.size(); I += 1001) {
    ASSERT_EQ(Lines[I].size(), 63u);
    EXPECT_EQ(Lines[I][0], 'a' + static_cast<int>((I * 64) % 26));
  }
}

}  // namespace
}  // namespace marlovent
