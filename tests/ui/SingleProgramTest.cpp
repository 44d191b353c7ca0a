// One program per user and desktop session. First the hand-over message, read in pieces; then
// the meeting point with a program of this test on one side; then the real program: a later
// start hands its files (relative and absolute, in order) to the running window and ends with
// 0, the point of a killed program (on Linux its socket) is taken over, two starts at once leave
// one program,
// --help and --version answer on their own, and a program that does not answer leaves a
// later start with a message instead of a hang. The stand-in player (on PATH for the
// programs) logs every file the window measures, which is the order the window queues them.
// Each test's programs meet only each other (WindowTestMain.cpp gives the run its own
// runtime folder; each test adds a name of its own).
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "qt/HandOverMessage.h"
#include "qt/SingleInstance.h"
#include "qt/Text.h"
#include "tests/helpers/ScopedPath.h"
#include "tests/helpers/TempDir.h"
#include "ui/Main.h"
#include "ui/Version.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Utf16.h"
#else
#include <QLocalServer>
#include <QLocalSocket>
#endif

namespace marlovent::testing {
namespace {

namespace fs = std::filesystem;
using qt::ToQt;
using Strings = std::vector<std::string>;
using std::chrono::seconds;

// ---------------------------------------------------------------------------------------------
// The message

Strings SomeFiles() {
  return {"/a.rm", "/源 文件/b c.RMVB", std::string(qt::HandOverMaxPath, 'x'), "C:\\x\\d.rm"};
}

TEST(HandOverMessage, ReadInPiecesOfAnySizeItGivesTheFilesInOrder) {
  for (const Strings& Files : {SomeFiles(), Strings{}}) {
    const std::string Message = qt::EncodeHandOver(Files);
    for (const std::size_t Piece :
         {std::size_t(1), std::size_t(3), std::size_t(4096), Message.size()}) {
      SCOPED_TRACE("pieces of " + std::to_string(Piece));
      qt::THandOverReader Reader;
      for (std::size_t At = 0; At < Message.size(); At += Piece) {
        const std::size_t Size = std::min(Piece, Message.size() - At);
        const auto State = Reader.Feed(Message.data() + At, Size);
        ASSERT_EQ(State, At + Size < Message.size() ? qt::THandOverReader::TState::Incomplete
                                                    : qt::THandOverReader::TState::Complete);
      }
      EXPECT_EQ(Reader.Files(), Files);
    }
  }
}

TEST(HandOverMessage, WhatIsNoMessageOfTheProgramIsBad) {
  const auto Number = [](std::uint32_t Value) {
    return std::string{char(Value >> 24), char(Value >> 16 & 0xFF), char(Value >> 8 & 0xFF),
                       char(Value & 0xFF)};
  };
  const std::string Whole = qt::EncodeHandOver({"/a.rm"});
  const struct {
    const char* What;
    std::string Bytes;
  } Cases[] = {
      {"another beginning", "MLV2" + Whole.substr(4)},
      {"a beginning only partly right", "MX"},
      {"too many files", "MLV1" + Number(qt::HandOverMaxFiles + 1)},
      {"an empty name", "MLV1" + Number(1) + Number(0)},
      {"a name too long", "MLV1" + Number(1) + Number(qt::HandOverMaxPath + 1)},
      {"a NUL in a name", "MLV1" + Number(1) + Number(3) + std::string("a\0b", 3)},
      {"more after the message", Whole + "x"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    qt::THandOverReader Reader;
    EXPECT_EQ(Reader.Feed(Case.Bytes.data(), Case.Bytes.size()), qt::THandOverReader::TState::Bad);
  }
  qt::THandOverReader Cut;
  EXPECT_EQ(Cut.Feed(Whole.data(), Whole.size() - 1), qt::THandOverReader::TState::Incomplete);
  EXPECT_THROW(qt::EncodeHandOver({""}), std::length_error);
  EXPECT_THROW(qt::EncodeHandOver({std::string("a\0b", 3)}), std::length_error);
}

// ---------------------------------------------------------------------------------------------
// The meeting point

// A name of the test's own for the meeting point of its programs; the programs it starts
// inherit it.
std::string OwnInstance() {
  static int Count = 0;
  std::string Name =
      "test-" + std::to_string(QCoreApplication::applicationPid()) + "-" + std::to_string(++Count);
  SetEnvironment("MARLOVENT_INSTANCE", Name);
  return Name;
}

// A start of another program, made by hand: connects to the point and sends bytes as told.
class TRawStart {
 public:
  explicit TRawStart(const std::string& Point) {
#ifdef _WIN32
    FPipe = platform::UniqueHandle(::CreateFileW(platform::Utf16(Point).c_str(),
                                                 GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                 OPEN_EXISTING, 0, nullptr));
#else
    FSocket.connectToServer(qt::PathToQt(Point));
    FSocket.waitForConnected(10000);
#endif
  }
  bool Connected() const {
#ifdef _WIN32
    return FPipe.Valid();
#else
    return FSocket.state() == QLocalSocket::ConnectedState;
#endif
  }
  void Send(const std::string& Bytes) {
#ifdef _WIN32
    DWORD Written = 0;
    ASSERT_TRUE(::WriteFile(FPipe.Get(), Bytes.data(), DWORD(Bytes.size()), &Written, nullptr));
    ASSERT_EQ(Written, Bytes.size());
#else
    ASSERT_EQ(FSocket.write(Bytes.data(), qint64(Bytes.size())), qint64(Bytes.size()));
    ASSERT_TRUE(FSocket.flush() || FSocket.bytesToWrite() == 0);
#endif
  }
  // The answer once it has come (the event loop runs meanwhile), or 0.
  char Answer() {
    char Reply = 0;
#ifdef _WIN32
    // Until a byte has come or the program has dropped the connection.
    RunLoopUntil([&] {
      DWORD Available = 0;
      return !::PeekNamedPipe(FPipe.Get(), nullptr, 0, nullptr, &Available, nullptr) ||
             Available > 0;
    });
    DWORD Read = 0;
    DWORD Available = 0;
    if (::PeekNamedPipe(FPipe.Get(), nullptr, 0, nullptr, &Available, nullptr) && Available > 0)
      ::ReadFile(FPipe.Get(), &Reply, 1, &Read, nullptr);
#else
    RunLoopUntil([&] {
      return FSocket.bytesAvailable() > 0 || FSocket.state() == QLocalSocket::UnconnectedState;
    });
    FSocket.read(&Reply, 1);
#endif
    return Reply;
  }

 private:
#ifdef _WIN32
  platform::UniqueHandle FPipe;
#else
  QLocalSocket FSocket;
#endif
};

// The program of this test holds the point and answers from the event loop; Got collects
// the files handed over to it.
class MeetingPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OwnInstance();
    Point = qt::SessionMeetingPoint();
    ASSERT_FALSE(Point.empty());
    Program = std::make_unique<qt::TSingleProgram>(Point);
    ASSERT_EQ(Program->Start({}, seconds(10)), qt::TSingleProgram::TStart::First);
    Program->OnHandOver([this](Strings Files) {
      Got.push_back(std::move(Files));
      return true;
    });
  }
  std::string Point;
  std::vector<Strings> Got;  // before Program, whose handler fills it
  std::unique_ptr<qt::TSingleProgram> Program;
};

TEST_F(MeetingPointTest, AMessageThatComesInPiecesIsAnsweredOnceWhole) {
  TRawStart Start(Point);
  ASSERT_TRUE(Start.Connected());
  const std::string Message = qt::EncodeHandOver(SomeFiles());
  // Pieces smaller than a pipe's buffer, so that each is written before the program reads.
  constexpr std::size_t Piece = 1000;
  for (std::size_t At = 0; At < Message.size(); At += Piece) {
    Start.Send(Message.substr(At, Piece));
    RunLoopUntil([] { return false; }, std::chrono::milliseconds(10));
    if (At + Piece < Message.size()) {
      ASSERT_TRUE(Got.empty()) << "answered at byte " << At;
    }
  }
  EXPECT_EQ(Start.Answer(), qt::HandOverTaken);
  EXPECT_EQ(Got, std::vector<Strings>{SomeFiles()});
}

TEST_F(MeetingPointTest, AStartThatSendsNoMessageIsDroppedAndTheNextOneAnswered) {
  {
    TRawStart Garbage(Point);
    ASSERT_TRUE(Garbage.Connected());
    Garbage.Send("GET / HTTP/1.0\r\n\r\n");
    EXPECT_EQ(Garbage.Answer(), 0);  // dropped, no answer
  }
  TRawStart Start(Point);
  ASSERT_TRUE(Start.Connected());
  Start.Send(qt::EncodeHandOver({"/a.rm"}));
  EXPECT_EQ(Start.Answer(), qt::HandOverTaken);
  EXPECT_EQ(Got, std::vector<Strings>{{"/a.rm"}});
}

// ---------------------------------------------------------------------------------------------
// The real program

class SingleProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OwnInstance();
    Point = qt::SessionMeetingPoint();
    ASSERT_FALSE(Point.empty());
    Tools = Root + Native("/tools/");
    Sources = Root + Native("/源 sources/");
    fs::create_directories(Fs(Tools));
    fs::create_directories(Fs(Sources));
    PlaceTool(Tools, "mplayer");
  }
  void TearDown() override {
    for (const auto& Program : Programs) End(*Program);
  }

  // A source that the stand-in player measures at 5 seconds.
  std::string Source(const std::string& Name) {
    std::string Path = Sources + Name;
    std::ofstream(Fs(Path)) << "mplayer: say ID_LENGTH=5\n";
    return Path;
  }

  // Starts the program with Arguments in Folder (the test's own when empty), with the
  // stand-in player first on PATH.
  QProcess& Start(const Strings& Arguments, const std::string& Folder = {}) {
    auto Program = std::make_unique<QProcess>();
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
#ifdef _WIN32
    const QChar ListSeparator = QLatin1Char(';');
#else
    const QChar ListSeparator = QLatin1Char(':');
#endif
    Environment.insert(QStringLiteral("PATH"),
                       ToQt(Tools) + ListSeparator + Environment.value(QStringLiteral("PATH")));
#ifdef _WIN32
    // Qt's own platform, as a user's program has: the test's offscreen one would leave the
    // program without windows, which a close request reaches.
    Environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
#endif
    Program->setProcessEnvironment(Environment);
    Program->setWorkingDirectory(qt::PathToQt(Folder.empty() ? Root : Folder));
    QStringList Words;
    for (const std::string& Argument : Arguments) Words << qt::PathToQt(Argument);
    Program->start(QStringLiteral(MARLOVENT_PROGRAM), Words);
    EXPECT_TRUE(Program->waitForStarted(30000));
    Programs.push_back(std::move(Program));
    return *Programs.back();
  }

  // Ends a program of this test that still runs: asks it to close, as the system does at its
  // end, which it does with 0; kills it when it does not.
  static void End(QProcess& Program) {
    if (Program.state() == QProcess::NotRunning) return;
    Program.terminate();
    if (!Program.waitForFinished(30000)) {
      ADD_FAILURE() << "the program did not close";
      Program.kill();
      Program.waitForFinished(30000);
      return;
    }
    EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Program.exitCode(), 0) << Program.readAllStandardError().toStdString();
  }

  static bool EndsWithin(QProcess& Program, std::chrono::milliseconds Limit) {
    return Program.state() == QProcess::NotRunning || Program.waitForFinished(int(Limit.count()));
  }

  // The files the stand-in player measured, in order.
  Strings Measured() const {
    Strings Files;
    std::ifstream Log(Fs(Tools + "calls.log"));
    for (std::string Line; std::getline(Log, Line);) {
      std::stringstream Fields(Line);
      for (std::string Field; std::getline(Fields, Field, '\x1f');)
        if (IsRealMediaName(Field)) Files.push_back(Field);
    }
    return Files;
  }
  bool MeasuredSoon(const Strings& Expected) {
    return RunLoopUntil([&] { return Measured() == Expected; }, seconds(60));
  }

  TTempDir Temp{"single"};
  const std::string Root = Temp.Path();
  std::string Point, Tools, Sources;
  std::vector<std::unique_ptr<QProcess>> Programs;
};

class HandOverTest : public SingleProgramTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HandOverTest, ALaterStartHandsItsFilesToTheRunningWindowAndEnds) {
  if (GetParam()) {
    // A program killed where it ran: on Linux its socket stays, and refuses connections.
    const std::string Killed = Source("killed.rm");
    QProcess& Program = Start({Killed});
    ASSERT_TRUE(MeasuredSoon({Killed}));
    Program.kill();
    ASSERT_TRUE(Program.waitForFinished(30000));
#ifndef _WIN32
    ASSERT_TRUE(fs::exists(Point));
#endif
    fs::remove(Fs(Tools + "calls.log"));
  }
  const std::string First = Source("first.rm");
  const std::string A = Source("a.rm"), B = Source("乙 b.rmvb"), C = Source("c.RM");
  std::ofstream(Fs(Sources + "notes.txt")) << "";
  QProcess& Running = Start({First});
  ASSERT_TRUE(MeasuredSoon({First})) << "the first program measured nothing";

  // Relative names are the later start's, in its own folder.
  QProcess& Later = Start({"a.rm", B, "notes.txt", "c.RM"}, Sources);
  ASSERT_TRUE(EndsWithin(Later, seconds(60)));
  EXPECT_EQ(Later.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(Later.exitCode(), 0) << Later.readAllStandardError().toStdString();
  EXPECT_TRUE(MeasuredSoon({First, A, B, C})) << ::testing::PrintToString(Measured());

  // Without files it only brings the window to the front.
  QProcess& Empty = Start({});
  ASSERT_TRUE(EndsWithin(Empty, seconds(60)));
  EXPECT_EQ(Empty.exitCode(), 0);
  EXPECT_EQ(Running.state(), QProcess::Running);
  EXPECT_EQ(Measured(), (Strings{First, A, B, C}));
}

INSTANTIATE_TEST_SUITE_P(Point, HandOverTest, ::testing::Values(false, true), [](const auto& Info) {
  return std::string(Info.param ? "LeftByAKilledProgram" : "Fresh");
});

TEST_F(SingleProgramTest, TwoStartsAtOnceLeaveOneProgramWithBothFiles) {
  const std::string X = Source("x.rm"), Y = Source("y.rm");
  QProcess& One = Start({X});
  QProcess& Other = Start({Y});
  ASSERT_TRUE(RunLoopUntil(
      [&] { return One.state() == QProcess::NotRunning || Other.state() == QProcess::NotRunning; },
      seconds(60)));
  QProcess& Ended = One.state() == QProcess::NotRunning ? One : Other;
  QProcess& Staying = &Ended == &One ? Other : One;
  EXPECT_EQ(Ended.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(Ended.exitCode(), 0) << Ended.readAllStandardError().toStdString();
  ASSERT_TRUE(RunLoopUntil([&] { return Measured().size() == 2; }, seconds(60)));
  Strings Both = Measured();
  std::sort(Both.begin(), Both.end());
  EXPECT_EQ(Both, (Strings{X, Y}));
  EXPECT_EQ(Staying.state(), QProcess::Running);
}

// The program of this test holds the point but never answers, as a hung program would.
class TStuckProgram {
 public:
  explicit TStuckProgram(const std::string& Point) {
#ifdef _WIN32
    FPipe = platform::UniqueHandle(::CreateNamedPipeW(
        platform::Utf16(Point).c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
#else
    QLocalServer::removeServer(qt::PathToQt(Point));
    FServer.listen(qt::PathToQt(Point));  // takes connections, never reads them
#endif
  }
  bool Listening() const {
#ifdef _WIN32
    return FPipe.Valid();
#else
    return FServer.isListening();
#endif
  }

 private:
#ifdef _WIN32
  platform::UniqueHandle FPipe;
#else
  QLocalServer FServer;
#endif
};

TEST_F(SingleProgramTest, HelpAndVersionAnswerOnTheirOwnWhileTheRunningProgramHangs) {
  const TStuckProgram Stuck(Point);
  ASSERT_TRUE(Stuck.Listening());
  const struct {
    const char* Option;
    std::string OutputStart;
  } Cases[] = {
      {"--version", std::string("marlovent")},
      {"--help", std::string("Usage: marlovent")},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Option);
    QProcess& Program = Start({Case.Option});
    ASSERT_TRUE(EndsWithin(Program, seconds(10))) << "it waited for the running program";
    EXPECT_EQ(Program.exitCode(), 0);
    const std::string Output = Program.readAllStandardOutput().toStdString();
    EXPECT_EQ(Output.substr(0, Case.OutputStart.size()), Case.OutputStart);
  }

  // A start with a file says that the running program does not answer, and does not wait on.
  QProcess& Later = Start({Source("a.rm")});
  std::string Errors;
  RunLoopUntil(
      [&] {
        Errors += Later.readAllStandardError().toStdString();
        return Errors.find("does not answer") != std::string::npos;
      },
      seconds(90));
  EXPECT_NE(Errors.find("does not answer"), std::string::npos) << Errors;
  EXPECT_TRUE(Measured().empty());
  // What is left is the box that tells the user; this test has read it on standard error.
  Later.kill();
  Later.waitForFinished(30000);
}

// A program whose window is closing takes no files: the later start becomes the session's
// program itself.
TEST_F(SingleProgramTest, AProgramThatIsClosingLetsTheLaterStartRunOnItsOwn) {
  qt::TSingleProgram Closing(Point);
  ASSERT_EQ(Closing.Start({}, seconds(10)), qt::TSingleProgram::TStart::First);
  int Asked = 0;
  Closing.OnHandOver([&](const Strings&) {
    ++Asked;
    return false;
  });
  const std::string A = Source("a.rm");
  QProcess& Later = Start({A});
  EXPECT_TRUE(MeasuredSoon({A}));
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(Later.state(), QProcess::Running);
  // It holds the point now: the next start hands its file to it.
  const std::string B = Source("b.rm");
  QProcess& Next = Start({B});
  ASSERT_TRUE(EndsWithin(Next, seconds(60)));
  EXPECT_EQ(Next.exitCode(), 0);
  EXPECT_TRUE(MeasuredSoon({A, B}));
  EXPECT_EQ(Asked, 1);
}

}  // namespace
}  // namespace marlovent::testing
