// Marlovent's entry: reads the command line, then runs the program with the files it names.
#include <cstdio>
#include <string>
#include <vector>

#include "ui/CommandLineOptions.h"
#include "ui/Program.h"

int main(int Argc, char** Argv) {
  const marlovent::TCommandLineOptions Options =
      marlovent::ParseCommandLine(std::vector<std::string>(Argv, Argv + Argc));
  std::fputs(Options.Output.c_str(), stdout);
  std::fputs(Options.Errors.c_str(), stderr);
  if (Options.Exit) return Options.ExitCode;
  // Qt sees only the program's path: the options are the program's own, and a file name
  // must never be taken for one of Qt's.
  int QtArgc = 1;
  return marlovent::RunProgram(QtArgc, Argv, {}, Options.Files);
}
