// The program's command line: which named files are queued at start, what --help and
// --version print, and how a wrong option ends the program. First the reading itself, as
// a table; then the real program, which must answer without opening its window.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qt/Text.h"
#include "tests/helpers/TempDir.h"
#include "ui/CommandLineOptions.h"
#include "ui/Version.h"

namespace marlovent::testing {
namespace {

using Strings = std::vector<std::string>;

// Names in a case are in a folder, the current one, holding a.rm, B.RMVB, c.Rm, notes.txt and a
// folder named dir.rm; "@" in a name or a text stands for that folder's path.
struct TCommandLineCase {
  const char* Name;
  Strings Arguments;  // after the program's path
  Strings Files;      // queued, in order
  bool Exit;
  int ExitCode;
  std::string OutputStart;   // standard output starts so
  std::string Errors;        // standard error starts so
  Strings QtArguments = {};  // passed on to Qt
};

// As much of Text as Start is long, so that comparing it with Start checks how Text begins;
// all of Text when Start is empty, which expects nothing at all.
std::string Head(const std::string& Text, const std::string& Start) {
  return Start.empty() ? Text : Text.substr(0, Start.size());
}

void PrintTo(const TCommandLineCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class CommandLineTest : public ::testing::TestWithParam<TCommandLineCase> {
 protected:
  void SetUp() override {
    for (const char* File : {"a.rm", "B.RMVB", "c.Rm", "notes.txt"}) std::ofstream(At(File));
    std::filesystem::create_directory(At("dir.rm"));
    // Relative names are the folder's, as in a terminal opened there.
    std::filesystem::current_path(Folder.Path());
  }
  void TearDown() override { std::filesystem::current_path(Previous); }
  std::string At(const std::string& Name) const { return Folder.Path() + "/" + Name; }
  std::string Expand(std::string Text) const {
    for (std::size_t Found; (Found = Text.find('@')) != std::string::npos;)
      Text.replace(Found, 1, Folder.Path());
    return Text;
  }

  TTempDir Folder{"command-line"};
  std::filesystem::path Previous = std::filesystem::current_path();
};

const char* const Usage = "Usage: marlovent [options] [files...]\n";

TEST_P(CommandLineTest, QueuesPrintsAndEnds) {
  const TCommandLineCase& Case = GetParam();
  Strings Arguments{"/usr/bin/marlovent"};
  for (const std::string& Argument : Case.Arguments) Arguments.push_back(Expand(Argument));
  Strings Expected;
  for (const std::string& File : Case.Files) Expected.push_back(Expand(File));

  const TCommandLineOptions Options = ParseCommandLine(Arguments);
  EXPECT_EQ(Options.Files, Expected);
  EXPECT_EQ(Options.Exit, Case.Exit);
  EXPECT_EQ(Options.ExitCode, Case.ExitCode);
  EXPECT_EQ(Head(Options.Output, Case.OutputStart), Case.OutputStart);
  EXPECT_EQ(Head(Options.Errors, Expand(Case.Errors)), Expand(Case.Errors));
  EXPECT_EQ(Options.QtArguments, Case.QtArguments);
}

const char* const Version = "marlovent " MARLOVENT_VERSION "\n";

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineTest,
    ::testing::Values(
        TCommandLineCase{"Nothing", {}, {}, false, 0, "", ""},
        TCommandLineCase{"FilesInOrderAnyCase",
                         {"@/c.Rm", "@/a.rm", "@/B.RMVB"},
                         {"@/c.Rm", "@/a.rm", "@/B.RMVB"},
                         false,
                         0,
                         "",
                         ""},
        TCommandLineCase{"OthersIgnoredQuietly",
                         {"@/notes.txt", "@/a.rm", "@/dir.rm", "@"},
                         {"@/a.rm"},
                         false,
                         0,
                         "",
                         ""},
        TCommandLineCase{"MissingFileNotedAndSkipped",
                         {"@/gone.rm", "@/a.rm"},
                         {"@/a.rm"},
                         false,
                         0,
                         "",
                         "marlovent: @/gone.rm: no such file; not added\n"},
        TCommandLineCase{"NamesMadeAbsoluteAndClean",
                         {"a.rm", "./B.RMVB", "@/./dir.rm/../c.Rm"},
                         {"@/a.rm", "@/B.RMVB", "@/c.Rm"},
                         false,
                         0,
                         "",
                         ""},
        TCommandLineCase{"AfterDoubleDashADashIsAName",
                         {"--", "--help"},
                         {},
                         false,
                         0,
                         "",
                         "marlovent: --help: no such file"},
        TCommandLineCase{"Version", {"--version"}, {}, true, 0, Version, ""},
        TCommandLineCase{"VersionShort", {"-v", "@/a.rm"}, {}, true, 0, Version, ""},
        TCommandLineCase{"Help", {"--help"}, {}, true, 0, Usage, ""},
        TCommandLineCase{"HelpShortBeforeFiles", {"-h", "@/a.rm"}, {}, true, 0, Usage, ""},
        TCommandLineCase{"UnknownOption",
                         {"@/a.rm", "--bogus"},
                         {},
                         true,
                         BadCommandLine,
                         "",
                         std::string("marlovent: Unknown option 'bogus'.\n") + Usage},
        TCommandLineCase{"PlatformGoesToQtFilesStayOurs",
                         {"@/a.rm", "-platform", "offscreen", "@/c.Rm"},
                         {"@/a.rm", "@/c.Rm"},
                         false,
                         0,
                         "",
                         "",
                         {"-platform", "offscreen"}},
        TCommandLineCase{"PlatformWithoutANameSaysItNeedsOne",
                         {"@/a.rm", "-platform"},
                         {},
                         true,
                         BadCommandLine,
                         "",
                         std::string("marlovent: Missing value after '-platform'.\n") + Usage},
        TCommandLineCase{"OtherQtOptionsAreNotTaken",
                         {"-style", "fusion"},
                         {},
                         true,
                         BadCommandLine,
                         "",
                         "marlovent: Unknown options: s, t, y,"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The built program, with no desktop to open a window on: each of these must answer and end
// before it would need one.
struct TProgramCase {
  const char* Name;
  QStringList Arguments;
  int ExitCode;
  std::string OutputStart, ErrorsStart;
};

class ProgramCommandLineTest : public ::testing::TestWithParam<TProgramCase> {};

TEST_P(ProgramCommandLineTest, AnswersWithoutAWindow) {
  const TProgramCase& Case = GetParam();
  QProcess Program;
  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
  Environment.remove(QStringLiteral("DISPLAY"));
  Environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  Program.setProcessEnvironment(Environment);
  Program.start(QStringLiteral(MARLOVENT_PROGRAM), Case.Arguments);
  ASSERT_TRUE(Program.waitForFinished(30000));
  EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(Program.exitCode(), Case.ExitCode);
  const std::string Output = Program.readAllStandardOutput().toStdString();
  const std::string Errors = Program.readAllStandardError().toStdString();
  EXPECT_EQ(Head(Output, Case.OutputStart), Case.OutputStart);
  EXPECT_EQ(Head(Errors, Case.ErrorsStart), Case.ErrorsStart);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramCommandLineTest,
    ::testing::Values(TProgramCase{"Version", {QStringLiteral("--version")}, 0, Version, ""},
                      TProgramCase{"Help", {QStringLiteral("--help")}, 0, Usage, ""},
                      TProgramCase{"UnknownOption",
                                   {QStringLiteral("--bogus")},
                                   BadCommandLine,
                                   "",
                                   std::string("marlovent: Unknown option 'bogus'.\n") + Usage}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace marlovent::testing
