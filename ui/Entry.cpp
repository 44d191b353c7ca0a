// Marlovent's entry: reads the command line, then runs the program with the files it names.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/ProgramArguments.h"
#include "ui/CommandLineOptions.h"
#include "ui/Program.h"

int main(int Argc, char** Argv) {
  const marlovent::TCommandLineOptions Options =
      marlovent::ParseCommandLine(marlovent::platform::ProgramArguments(Argc, Argv));
  if (!Options.Output.empty() || !Options.Errors.empty())
    marlovent::platform::AnswerOnParentConsole();
  std::fputs(Options.Output.c_str(), stdout);
  std::fputs(Options.Errors.c_str(), stderr);
  if (Options.Exit) return Options.ExitCode;
  // Qt sees the program's path and the options meant for it, nothing else: a file name must
  // never be taken for one of Qt's options.
  std::vector<std::string> QtWords{Argv[0]};
  QtWords.insert(QtWords.end(), Options.QtArguments.begin(), Options.QtArguments.end());
  std::vector<char*> QtArgv;
  QtArgv.reserve(QtWords.size() + 1);
  for (std::string& Word : QtWords) QtArgv.push_back(Word.data());
  QtArgv.push_back(nullptr);
  int QtArgc = int(QtWords.size());
  return marlovent::RunProgram(QtArgc, QtArgv.data(), {}, Options.Files);
}
