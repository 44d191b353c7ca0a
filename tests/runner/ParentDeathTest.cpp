// No child outlives the program: a program that holds a running child, or one that a
// time-out left running, is killed with SIGKILL, and the child goes with it.
//
// The program is this test binary itself, started again to run only the hidden host test
// below, which starts the child and reports its pid.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/posix/FileDescriptor.h"
#include "runner/CommandRunner.h"
#include "tests/helpers/ProcessInfo.h"
#include "tests/runner/RunnerTestSupport.h"

extern char** environ;  // NOLINT: handed on to the host

namespace marlovent {
namespace {

using testing::Child;
using testing::Eventually;

constexpr const char* HostMode = "MARLOVENT_PARENT_DEATH_HOST";

// The host: starts a child that sleeps for a minute, says "child PID" and waits to be killed.
TEST(ParentDeathHost, DISABLED_HoldsAChild) {
  const char* Mode = std::getenv(HostMode);  // NOLINT(concurrency-mt-unsafe): no run yet
  if (!Mode) GTEST_SKIP() << "runs only as the host of ParentDeath";
  TCommandRunner Runner;
  Runner.CommandLine = Child({"pid", "s", "60000"});
  const bool Abandoned = std::string(Mode) == "abandoned";
  if (Abandoned) Runner.MaxTimeAfterBeginning = 1;
  Runner.Execute();
  ASSERT_TRUE(Eventually([&] { return Runner.Lines.Count() == 1; }));
  if (Abandoned) {
    ASSERT_TRUE(Eventually([&] { return !Runner.IsRunning(); }));
  }
  std::cout << "child " << testing::NumberAfter(Runner.Lines, "pid") << std::endl;
  ::pause();
}

class ParentDeath : public ::testing::TestWithParam<const char*> {};

TEST_P(ParentDeath, TheChildGoesWithAKilledProgram) {
  platform::Pipe Output = platform::MakePipe();
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Output.Write.Get(), 1);
  const std::string Self = "/proc/self/exe";
  std::vector<std::string> Arguments{Self, "--gtest_also_run_disabled_tests",
                                     "--gtest_filter=ParentDeathHost.DISABLED_HoldsAChild"};
  std::vector<char*> Argv;
  Argv.reserve(Arguments.size() + 1);
  for (auto& Argument : Arguments) Argv.push_back(Argument.data());
  Argv.push_back(nullptr);
  // No run of ours is under way: nothing else reads the environment meanwhile.
  ::setenv(HostMode, GetParam(), 1);  // NOLINT(concurrency-mt-unsafe)
  pid_t Host = -1;
  const int Error = ::posix_spawn(&Host, Self.c_str(), &Actions, nullptr, Argv.data(), environ);
  ::unsetenv(HostMode);  // NOLINT(concurrency-mt-unsafe)
  posix_spawn_file_actions_destroy(&Actions);
  ASSERT_EQ(Error, 0);
  ASSERT_GT(Host, 0);
  Output.Write.Reset();

  // Read the host's report; the host is ours, and its child must be its own.
  std::string Report;
  char C;
  while (::read(Output.Read.Get(), &C, 1) == 1) {
    if (C != '\n') {
      Report += C;
    } else if (Report.rfind("child ", 0) == 0) {
      break;
    } else {
      Report.clear();
    }
  }
  int Pid = -1;
  if (Report.rfind("child ", 0) == 0) Pid = std::atoi(Report.c_str() + 6);
  const bool Ours = testing::IsRunnerChildOf(Pid, Host);
  EXPECT_TRUE(testing::SignalOwn(Host, SIGKILL));
  int Status = 0;
  ::waitpid(Host, &Status, 0);
  ASSERT_TRUE(Ours) << "the host reported \"" << Report << "\"";
  // The test main is the subreaper: the host's orphan comes to us, and stays ours.
  const auto Ends = testing::OwnProcessEnds(Pid);
  EXPECT_TRUE(Ends);
  if (!Ends) {
    EXPECT_TRUE(testing::SignalOwn(Pid, SIGKILL));
  }
}

INSTANTIATE_TEST_SUITE_P(RunningOrLeftByATimeOut, ParentDeath,
                         ::testing::Values("running", "abandoned"),
                         [](const auto& Info) { return std::string(Info.param); });

}  // namespace
}  // namespace marlovent
