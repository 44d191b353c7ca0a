// The path rules of the system the program runs on, in one place for the conversion and
// the window.
//
// POSIX: "/" separates, the root "/" is the one level that always exists. Windows: "\" and
// "/" separate, a file name also ends at a drive's ":", and a drive ("C:"), the current
// drive's root and a network share ("\\server\share") are levels that exist. Paths are the
// program's byte strings, as platform/FileSystem.h says. Stateless functions; any thread.
#pragma once

#include <cstddef>
#include <string>

namespace marlovent::platform {

// The separator this system writes: "/" on POSIX, "\" on Windows.
extern const char PathSeparator;

bool IsPathSeparator(char C);

// Where the file name in Path begins: after the last separator (or, on Windows, drive
// colon); 0 when there is none.
std::size_t FileNameStart(const std::string& Path);

// The length of Path's leading part that is not a folder to create but a root: a network
// share "\\server\share" on Windows; 0 otherwise.
std::size_t RootPrefixLength(const std::string& Path);

// Whether a level of a folder chain is a root that always exists: "" (before a leading
// separator) on both systems, on Windows also a drive "C:" and a network share.
bool IsRootLevel(const std::string& Level);

// The name of an outside program's file: Name, or Name + ".exe" on Windows.
std::string ExecutableName(const std::string& Name);

// The full path of the running program's own executable. Throws std::system_error when the
// system does not tell it.
std::string ExecutablePath();

}  // namespace marlovent::platform
