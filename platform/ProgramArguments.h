// The program's own command line as UTF-8 words, its path first.
//
// POSIX hands main its arguments as they are. Windows hands main narrow arguments in the
// ANSI code page, which cannot hold every file name; the UTF-16 command line can, and is
// split here by the system's own rules. Any thread.
#pragma once

#include <string>
#include <vector>

namespace marlovent::platform {

// Argc and Argv: main's; only POSIX reads them.
std::vector<std::string> ProgramArguments(int Argc, char** Argv);

}  // namespace marlovent::platform
