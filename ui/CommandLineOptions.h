// What Marlovent's command line asks for: help, the version, or the window with RealMedia
// files queued at start, as if they had been dropped on it (the desktop's "Open with").
//
// The command line is read before the application object exists, so --help and --version
// answer on a terminal without a desktop. ParseCommandLine only reads: it looks at the file
// system to tell which named files exist, and returns what to print and what to do; the
// entry prints. Interface thread, before the application object: it also gives Qt the
// program's version.
#pragma once

#include <string>
#include <vector>

namespace marlovent {

struct TCommandLineOptions {
  // True when the program ends at once with ExitCode (help, version, a wrong option),
  // without opening its window.
  bool Exit = false;
  int ExitCode = 0;
  std::string Output;  // for standard output
  std::string Errors;  // for standard error: a wrong option, files that are not there
  // The named .rm and .rmvb files that exist, as absolute paths, in the order given; the
  // window measures and queues them one after another.
  std::vector<std::string> Files;
  // Qt's own "-platform NAME", passed on to Qt as given: it picks the window system plugin
  // ("offscreen" for a run without a display). On Windows this is the only way to pick it,
  // since Qt reads no QT_QPA_PLATFORM there when the program starts under Wine.
  std::vector<std::string> QtArguments;
};

// Exit code for a command line the program does not understand.
constexpr int BadCommandLine = 2;

// Arguments as the program got them, the program's path first.
TCommandLineOptions ParseCommandLine(const std::vector<std::string>& Arguments);

}  // namespace marlovent
