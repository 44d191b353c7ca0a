// SystemPath: this system's side of the search for an outside program: the PATH it
// searches, how PATH is written there, and which files it can run. The search itself
// (FindOnPath and LookUpProgram in FileSystem.h) is written once, in ProgramSearch.cpp, on
// top of these; a program's name comes with this system's extension already
// (ExecutableName in Paths.h).
//
// Stateless functions; any thread (the program never changes its environment).
#pragma once

#include <string>

#include "platform/PathList.h"

namespace marlovent::platform {

// The PATH this process searches: the variable's value; when it is unset, on POSIX
// /usr/local/bin:/usr/bin:/bin (as the C library's exec functions do), on Windows "".
std::string SearchedPath();

// How PATH is written on this system.
TPathListRules PathListRules();

// True when Path is a file this system can run: on POSIX a regular file (or a link to one)
// that we may execute; on Windows any file that is not a folder.
bool IsProgramFile(const std::string& Path);

}  // namespace marlovent::platform
