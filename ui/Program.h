// The program's run from start to end: initialise the application, set its title, meet the
// session's running program (qt/SingleInstance.h: when one runs, hand it the start files and
// end), create the main window, run FormCreate under the default exception handler, run the
// message loop. The entry calls it; a benchmark calls it with a hook that watches the window.
// Interface thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace marlovent {

class TFrmMain;

// BeforeRun, when given, sees the created window just before the message loop starts.
// StartFiles are measured and queued once the loop runs, as dropped files are. Returns 0
// at once when the session's running program took the files, 1 when it did not answer.
int RunProgram(int& Argc, char** Argv, const std::function<void(TFrmMain&)>& BeforeRun = {},
               std::vector<std::string> StartFiles = {});

}  // namespace marlovent
