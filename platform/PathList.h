// Splitting the PATH variable into the folders to search, and searching them for a program,
// by the rules of either system. Pure functions (but for what the caller's test does); any
// thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace marlovent::platform {

// How PATH is written on a system.
enum class TPathListRules {
  Posix,    // ":" separates; every other byte is the folder's own
  Windows,  // ";" separates, but not inside double quotes; every double quote is removed
};

// The folders PathText names, in order. An empty entry (on Windows also one that is
// empty once its quotes are gone) is skipped: it would mean the working folder, which is
// no place to look for tools. Windows reads `"C:\ff bin";C:\x` as C:\ff bin and C:\x, as
// the command prompt does.
std::vector<std::string> PathEntries(std::string_view PathText, TPathListRules Rules);

// The first Folder + Name that IsProgram accepts, Folder running through
// PathEntries(PathText, Rules) in order; "" when none. A folder gets a separator before
// Name unless it ends in one: "/" on POSIX; a backslash on Windows, where "/" also counts
// as one. Name is used as it is (a Windows caller names its program with ".exe").
std::string FindInPathList(std::string_view PathText, const std::string& Name, TPathListRules Rules,
                           const std::function<bool(const std::string&)>& IsProgram);

}  // namespace marlovent::platform
