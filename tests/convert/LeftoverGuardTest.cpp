// The leftover guard's side: what it does when the program's messages end, as they end when
// the program is killed. The program itself is not involved: the messages come from a string.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "convert/LeftoverGuard.h"
#include "platform/Paths.h"
#include "tests/helpers/TempDir.h"
#include "tests/helpers/Utf8Path.h"

namespace marlovent::testing {
namespace {

namespace fs = std::filesystem;

// The output as a run that could not move the earlier file aside sees it: stamped only.
TRunOutput Stamped(const std::string& Path) {
  return TRunOutput(Path, platform::StampOf(Path), "");
}

TEST(LeftoverGuardTest, AWatchMessageReadsBackAsTheSameWatch) {
  TTempDir Folder{"guard-messages"};
  const std::string Existing = Folder.Path() + "/有 a blank.3GP";
  std::ofstream(Fs(Existing)) << "older";
  // A tab separates the fields and a line feed ends the message, yet a path may hold either
  // (POSIX allows it), and a backslash besides.
  for (const std::string& Path :
       {Existing, Folder.Path() + "/no\tne.3GP", Folder.Path() + "/line\nfeed\\t.3GP"}) {
    for (const TRunOutput& Watch :
         {Stamped(Path), TRunOutput(Path, std::nullopt, Path + AsideSuffix)}) {
      std::string Message = WatchMessage(Watch);
      ASSERT_EQ(Message.back(), '\n');
      Message.pop_back();
      ASSERT_EQ(Message.find('\n'), std::string::npos);
      const std::optional<TRunOutput> Read = ParseWatchMessage(Message);
      ASSERT_TRUE(Read) << Message;
      EXPECT_EQ(Read->Path(), Path);
      EXPECT_EQ(Read->Before(), Watch.Before());
      EXPECT_EQ(Read->Aside(), Watch.Aside());
    }
  }
  for (const char* Line :
       {"settled", "watch", "watch\t-", "watch\t-\t-", "watch\t1 2\t-\t/x",
        "watch\t1 2 3 4 5 6\t-\t/x", "watch\tx 2 3 4 5\t-\t/x", "watch\t-\t/x.bak\t/x",
        "watch\t-\t+\t/x", "watch\t-\t-\t/x\\q", "watch\t-\t-\t/x\ty"})
    EXPECT_FALSE(ParseWatchMessage(Line)) << Line;
}

// The guard sits beside a built program; an installed one has it in its private folder.
TEST(LeftoverGuardTest, IsFoundBesideTheProgramElseInItsPrivateFolder) {
  TTempDir Folder{"guard-path"};
  const std::string Bin = Folder.Path() + "/bin/";
  fs::create_directories(Fs(Bin));
  const std::string Name = platform::ExecutableName(LeftoverGuardName);
  EXPECT_EQ(LeftoverGuardPath(Bin), Bin + "../libexec/marlovent/" + Name);
  std::ofstream(Fs(Bin + Name)) << "";
  EXPECT_EQ(LeftoverGuardPath(Bin), Bin + Name);
}

// What stays of the output when the messages end after Script. The output held "older" before
// its run; Touch says whether the run rewrote it.
struct TGuardCase {
  const char* Name;
  bool Existed;  // the output was there before the run
  bool Touched;  // the run wrote it
  bool Settled;  // the program said it dealt with the output
  bool ExpectRemoved;
};

class LeftoverGuardEndTest : public ::testing::TestWithParam<TGuardCase> {};

TEST_P(LeftoverGuardEndTest, RemovesOnlyWhatAnUnsettledRunWrote) {
  const TGuardCase& Case = GetParam();
  TTempDir Folder{"guard-end"};
  const std::string Output = Folder.Path() + "/clip.3GP";
  if (Case.Existed) std::ofstream(Fs(Output)) << "older";
  std::string Messages = WatchMessage(Stamped(Output));
  if (Case.Touched) std::ofstream(Fs(Output)) << "partial and longer";
  if (Case.Settled) Messages += "settled\n";
  std::istringstream Input(Messages);

  EXPECT_EQ(RunLeftoverGuard(Input, 0, 0), Case.ExpectRemoved);
  EXPECT_EQ(fs::exists(Fs(Output)), Case.Existed || Case.Touched ? !Case.ExpectRemoved : false);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeftoverGuardEndTest,
    ::testing::Values(TGuardCase{"NewPartialRemoved", false, true, false, true},
                      TGuardCase{"RewrittenFileRemoved", true, true, false, true},
                      TGuardCase{"UntouchedFileKept", true, false, false, false},
                      TGuardCase{"SettledRunKept", false, true, true, false},
                      TGuardCase{"SettledRewriteKept", true, true, true, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(LeftoverGuardTest, OnlyTheLastWatchCounts) {
  TTempDir Folder{"guard-last"};
  const std::string First = Folder.Path() + "/first.3GP", Second = Folder.Path() + "/second.3GP";
  std::string Messages = WatchMessage(Stamped(First));
  std::ofstream(Fs(First)) << "complete";
  Messages += "settled\n" + WatchMessage(Stamped(Second));
  std::ofstream(Fs(Second)) << "partial";
  std::istringstream Input(Messages);

  EXPECT_TRUE(RunLeftoverGuard(Input, 0, 0));
  EXPECT_TRUE(fs::exists(Fs(First)));
  EXPECT_FALSE(fs::exists(Fs(Second)));
}

}  // namespace
}  // namespace marlovent::testing
