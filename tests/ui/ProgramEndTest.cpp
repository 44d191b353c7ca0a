// The program told to end while it measures or converts: SIGTERM, SIGINT and SIGHUP end it
// as a confirmed close does (no question, the child stopped, an unfinished file removed,
// exit status 0); after SIGKILL, which nothing can catch, no child of it is left either.
// The program runs as its own process (ProgramHost.cpp) with the stand-in tools.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/helpers/ProcessInfo.h"
#include "tests/helpers/TempDir.h"

extern char** environ;  // NOLINT: handed on to the program

namespace marlovent::testing {
namespace {

namespace fs = std::filesystem;

template <typename F>
bool Within(std::chrono::milliseconds Limit, F Condition) {
  const auto Deadline = std::chrono::steady_clock::now() + Limit;
  while (!Condition()) {
    if (std::chrono::steady_clock::now() > Deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The pid the stand-in Name logged at its start in Tools, or -1.
int LoggedPid(const std::string& Tools, const std::string& Name) {
  std::ifstream Log(Tools + "pids.log");
  for (std::string Tool, Pid; Log >> Tool >> Pid;)
    if (Tool == Name) return std::stoi(Pid);
  return -1;
}

// Starts the program as a desktop starts it: whatever this test inherited (a background job
// has SIGINT ignored), the signals are at their defaults. Returns its pid, or -1.
pid_t StartProgram(std::vector<std::string> Arguments) {
  std::vector<char*> Argv;
  Argv.reserve(Arguments.size() + 1);
  for (auto& Argument : Arguments) Argv.push_back(Argument.data());
  Argv.push_back(nullptr);
  pid_t Program = -1;
  posix_spawnattr_t Attributes;
  posix_spawnattr_init(&Attributes);
  sigset_t Defaults;
  sigemptyset(&Defaults);
  for (const int Caught : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&Defaults, Caught);
  posix_spawnattr_setsigdefault(&Attributes, &Defaults);
  posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSIGDEF);
  const int Error = ::posix_spawn(&Program, Argv[0], nullptr, &Attributes, Argv.data(), environ);
  posix_spawnattr_destroy(&Attributes);
  return Error == 0 ? Program : -1;
}

// Waits up to Limit for the program to end; kills it when it does not. True when it ended.
bool EndedWithin(pid_t Program, std::chrono::milliseconds Limit, int& Status) {
  const bool Ended = Within(Limit, [&] { return ::waitpid(Program, &Status, WNOHANG) == Program; });
  if (!Ended) {
    ::kill(Program, SIGKILL);
    ::waitpid(Program, &Status, 0);
  }
  return Ended;
}

// The signal, and the tool that runs when it comes: the player measuring the source, or
// the encoder converting it.
class ProgramEnd : public ::testing::TestWithParam<std::tuple<int, const char*>> {};

TEST_P(ProgramEnd, ASignalLeavesNoChildRunning) {
  const int Signal = std::get<0>(GetParam());
  const char* const Tool = std::get<1>(GetParam());
  const bool Encoding = std::string(Tool) == "ffmpeg";
  TTempDir Temp{"program-end"};
  const std::string Tools = Temp.Path() + "/tools/", Output = Temp.Path() + "/out/";
  fs::create_directories(Tools);
  for (const char* Name : {"ffmpeg", "mplayer"})
    fs::create_symlink(MARLOVENT_FAKETOOL, Tools + Name);
  const std::string Source = Temp.Path() + "/a.rm";
  std::ofstream(Source) << (Encoding ? "mplayer: say ID_LENGTH=5\n"
                                       "ffmpeg: say ffmpeg_release_time=1=ffmpeg_release_time\n"
                                       "ffmpeg: hang\n"
                                     : "mplayer: hang\n");

  const pid_t Program = StartProgram({MARLOVENT_PROGRAMHOST, Tools, Source, Output});
  ASSERT_GT(Program, 0);

  int Child = -1;
  const bool Running = Within(std::chrono::seconds(30), [&] {
    Child = LoggedPid(Tools, Tool);
    return Child > 0 && (!Encoding || fs::exists(Output + "a.3GP"));
  });
  const bool Ours = Running && IsRunnerChildOf(Child, Program);
  ::kill(Program, Running ? Signal : SIGKILL);
  int Status = 0;
  const bool Ended = EndedWithin(Program, std::chrono::seconds(20), Status);
  ASSERT_TRUE(Running) << Tool << " did not start";
  ASSERT_TRUE(Ours) << "pid " << Child << " is not the program's " << Tool;
  ASSERT_TRUE(Ended) << "the program did not end";

  if (Signal == SIGKILL) {
    EXPECT_TRUE(WIFSIGNALED(Status));
    // The guard beside the program removes the partial output once the encoder has gone.
    EXPECT_TRUE(Within(std::chrono::seconds(10), [&] { return !fs::exists(Output + "a.3GP"); }));
  } else {
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "wait status " << Status;
    EXPECT_FALSE(fs::exists(Output + "a.3GP"));
  }
  EXPECT_TRUE(Within(std::chrono::seconds(10), [&] { return ProcessGone(Child); }));
  // Not gone, still leading its own session: ours, and ended here.
  if (!ProcessGone(Child) && ProcessInfoOf(Child).Session == Child) ::kill(Child, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramEnd,
                         ::testing::Combine(::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGKILL),
                                            ::testing::Values("mplayer", "ffmpeg")),
                         [](const auto& Info) {
                           return std::string(sigabbrev_np(std::get<0>(Info.param))) + "_" +
                                  std::get<1>(Info.param);
                         });

// Killed by SIGKILL during a run whose encoder has started a child of its own: the guard ends
// the encoder's whole process group, removes what the run wrote and puts yesterday's file back.
TEST(ProgramKilled, LeavesNoProcessOfTheRunAndPutsTheEarlierFileBack) {
  TTempDir Temp{"program-killed"};
  const std::string Tools = Temp.Path() + "/tools/", Output = Temp.Path() + "/out/";
  fs::create_directories(Tools);
  fs::create_directories(Output);
  for (const char* Name : {"ffmpeg", "mplayer"})
    fs::create_symlink(MARLOVENT_FAKETOOL, Tools + Name);
  const std::string Source = Temp.Path() + "/a.rm";
  std::ofstream(Source) << "mplayer: say ID_LENGTH=5\n"
                           "ffmpeg: say ffmpeg_release_time=1=ffmpeg_release_time\n"
                           "ffmpeg: spawn\n"
                           "ffmpeg: hang\n";
  std::ofstream(Output + "a.3GP") << "yesterday\n";

  const pid_t Program = StartProgram({MARLOVENT_PROGRAMHOST, Tools, Source, Output});
  ASSERT_GT(Program, 0);
  int Encoder = -1, Child = -1;
  const bool Running = Within(std::chrono::seconds(30), [&] {
    Encoder = LoggedPid(Tools, "ffmpeg");
    Child = LoggedPid(Tools, "ffmpeg-child");
    return Encoder > 0 && Child > 0;
  });
  // The encoder leads its own session; its child is in that session too.
  const bool Ours = Running && IsRunnerChildOf(Encoder, Program) &&
                    ProcessInfoOf(Child).Parent == Encoder &&
                    ProcessInfoOf(Child).Session == Encoder;
  ::kill(Program, SIGKILL);
  int Status = 0;
  const bool Ended = EndedWithin(Program, std::chrono::seconds(20), Status);
  ASSERT_TRUE(Running) << "the encoder and its child did not start";
  ASSERT_TRUE(Ours) << "pids " << Encoder << ", " << Child << " are not the program's run";
  ASSERT_TRUE(Ended);

  EXPECT_TRUE(Within(std::chrono::seconds(10), [&] { return ProcessGone(Child); }))
      << "the encoder's child outlived the program";
  EXPECT_TRUE(Within(std::chrono::seconds(10), [&] { return ProcessGone(Encoder); }));
  EXPECT_TRUE(Within(std::chrono::seconds(10), [&] {
    std::ifstream Back(Output + "a.3GP");
    std::string Text;
    return std::getline(Back, Text) && Text == "yesterday";
  })) << "yesterday's file is not back";
  std::vector<std::string> Left;
  for (const auto& File : fs::directory_iterator(Output))
    Left.push_back(File.path().filename().string());
  EXPECT_EQ(Left, std::vector<std::string>{"a.3GP"});
  for (const int Pid : {Child, Encoder})
    if (!ProcessGone(Pid) && ProcessInfoOf(Pid).Session == Encoder) ::kill(Pid, SIGKILL);
}

// Told to end while a box waits for the user, the program ends as a confirmed close does, at
// once: the box gives way, no other box follows, the encoder is stopped and its output goes.
struct TBoxCase {
  const char* Name;
  int Signal;
  bool FolderFails;  // the output folder cannot be made: its error box is open; else the close
                     // question, asked during the conversion
};

class ProgramEndWithABoxOpen : public ::testing::TestWithParam<TBoxCase> {};

TEST_P(ProgramEndWithABoxOpen, EndsAtOnceAndLeavesNothing) {
  const TBoxCase& Case = GetParam();
  TTempDir Temp{"program-end-box"};
  const std::string Tools = Temp.Path() + "/tools/", Source = Temp.Path() + "/a.rm";
  fs::create_directories(Tools);
  for (const char* Name : {"ffmpeg", "mplayer"})
    fs::create_symlink(MARLOVENT_FAKETOOL, Tools + Name);
  std::ofstream(Source) << "ffmpeg: say ffmpeg_release_time=1=ffmpeg_release_time\nffmpeg: hang\n";
  std::ofstream(Temp.Path() + "/plain") << "";
  const std::string Output = Temp.Path() + (Case.FolderFails ? "/plain/out/" : "/out/");

  const pid_t Program = StartProgram({MARLOVENT_PROGRAMHOST, Tools, Source, Output, "close"});
  ASSERT_GT(Program, 0);
  // The close question can open before the encoder it asks about has logged its pid.
  int Encoder = -1;
  const bool BoxOpen = Within(std::chrono::seconds(30), [&] {
    Encoder = LoggedPid(Tools, "ffmpeg");
    return fs::exists(Tools + "box.open") && (Case.FolderFails || Encoder > 0);
  });
  const bool Ours = Case.FolderFails || (Encoder > 0 && IsRunnerChildOf(Encoder, Program));
  ::kill(Program, BoxOpen ? Case.Signal : SIGKILL);
  int Status = 0;
  const bool Ended = EndedWithin(Program, std::chrono::seconds(5), Status);
  ASSERT_TRUE(BoxOpen) << "no box opened, or the encoder did not start";
  ASSERT_TRUE(Ours) << "pid " << Encoder << " is not the program's encoder";
  ASSERT_TRUE(Ended) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "wait status " << Status;
  EXPECT_FALSE(fs::exists(Output + "a.3GP"));
  if (Case.FolderFails) {
    EXPECT_EQ(LoggedPid(Tools, "ffmpeg"), -1);
  } else {
    EXPECT_TRUE(Within(std::chrono::seconds(10), [&] { return ProcessGone(Encoder); }));
    if (!ProcessGone(Encoder) && ProcessInfoOf(Encoder).Session == Encoder)
      ::kill(Encoder, SIGKILL);
  }
}

INSTANTIATE_TEST_SUITE_P(Boxes, ProgramEndWithABoxOpen,
                         ::testing::Values(TBoxCase{"QuestionTerm", SIGTERM, false},
                                           TBoxCase{"QuestionHangUp", SIGHUP, false},
                                           TBoxCase{"FolderErrorTerm", SIGTERM, true},
                                           TBoxCase{"FolderErrorInterrupt", SIGINT, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace marlovent::testing
