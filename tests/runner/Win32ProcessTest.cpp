// What reaches a child on Windows and what is left of it: the command line verbatim, the
// standard handles and no other, the job that takes the child's whole tree on Stop.
#include <gtest/gtest.h>
#include <windows.h>

#include "runner/CommandRunner.h"
#include "tests/runner/RunnerTestSupport.h"

namespace marlovent {
namespace {

using testing::Eventually;

std::vector<std::string> RunToEnd(const std::string& CommandLine) {
  TCommandRunner Runner;
  Runner.CommandLine = CommandLine;
  Runner.Execute();
  EXPECT_TRUE(Eventually([&] { return !Runner.IsRunning(); }));
  Runner.Stop();
  EXPECT_EQ(Runner.RunError(), "");
  return Runner.Lines.Snapshot();
}

// The test child's own name, quoted, then the rest as written.
std::string ChildWith(const std::string& Rest) {
  return "\"" + std::string(MARLOVENT_TESTCHILD) + "\" cmdline" + Rest;
}

struct VerbatimCase {
  const char* Name;
  std::string Rest;
};

class CommandLineVerbatimTest : public ::testing::TestWithParam<VerbatimCase> {};

TEST_P(CommandLineVerbatimTest, ReachesTheChildAsWritten) {
  const std::string Line = ChildWith(GetParam().Rest);
  EXPECT_EQ(RunToEnd(Line), std::vector<std::string>{Line});
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineVerbatimTest,
    ::testing::Values(VerbatimCase{"Nothing", ""}, VerbatimCase{"Blanks", "  a   b\t c "},
                      VerbatimCase{"Quotes", R"( "a b" "" "c""d" x"y z")"},
                      VerbatimCase{"Backslashes", R"( C:\out\ \\server\share a\\"b c\\\" d\)"},
                      VerbatimCase{"ShellWords", R"( 2>&1 | %PATH% ^& $HOME `id`)"},
                      VerbatimCase{"Cjk", " \"D:\\视频\\新 建\\片段.rm\" 汉字"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Win32ChildProcess, StandardInputNeverDeliversAndStandardErrorIsCaptured) {
  TCommandRunner Runner;
  Runner.CommandLine = testing::Child({"stdin"});
  Runner.Execute();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(Runner.IsRunning());  // still waiting for input
  Runner.Stop();
  EXPECT_EQ(Runner.Lines.Count(), 0);
  EXPECT_EQ(RunToEnd(testing::Child({"nosuchstep"})),
            std::vector<std::string>{"unknown step nosuchstep"});
}

TEST(Win32ChildProcess, NoInheritableHandleOfOursReachesTheChild) {
  // Inheritable handles of the program, as a careless library might leave them.
  std::vector<HANDLE> Ours;
  std::vector<std::string> Steps{"handles"};
  SECURITY_ATTRIBUTES Inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  for (int I = 0; I < 8; ++I) {
    Ours.push_back(::CreateEventW(&Inheritable, TRUE, FALSE, nullptr));
    ASSERT_NE(Ours.back(), nullptr);
    Steps.push_back(std::to_string(reinterpret_cast<std::uintptr_t>(Ours.back())));
  }
  EXPECT_EQ(RunToEnd(testing::Child(Steps)), std::vector<std::string>{});
  // A child that had one of them could have set it.
  for (HANDLE Handle : Ours) {
    EXPECT_EQ(::WaitForSingleObject(Handle, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ::CloseHandle(Handle);
  }
}

TEST(Win32ChildProcess, StopLeavesNoGrandchildBehind) {
  TCommandRunner Runner;
  Runner.CommandLine = testing::Child({"grandchild", "pid", "s", "30000"});
  Runner.Execute();
  ASSERT_TRUE(Eventually([&] { return Runner.Lines.Count() == 2; }));
  const int Grandchild = testing::NumberAfter(Runner.Lines, "grandchild");
  const int Pid = testing::NumberAfter(Runner.Lines, "pid");
  ASSERT_GT(Grandchild, 0);
  EXPECT_FALSE(testing::ProcessGone(Grandchild));
  Runner.Stop();
  EXPECT_TRUE(testing::ProcessGone(Pid));
  EXPECT_TRUE(Eventually([&] { return testing::ProcessGone(Grandchild); }));
  EXPECT_EQ(Runner.ExitCode(), 128 + 9);
  EXPECT_EQ(Runner.ExitSignal(), std::nullopt);
}

TEST(Win32ChildProcess, AProgramNamedWithoutAFolderIsFoundOnPath) {
  // cmd.exe is in the system folder, on every PATH.
  EXPECT_EQ(RunToEnd("cmd.exe /c exit 3").size(), 0U);
  TCommandRunner Runner;
  Runner.CommandLine = "cmd.exe /c exit 3";
  Runner.Execute();
  ASSERT_TRUE(Eventually([&] { return !Runner.IsRunning(); }));
  Runner.Stop();
  EXPECT_EQ(Runner.ExitCode(), 3);
}

}  // namespace
}  // namespace marlovent
