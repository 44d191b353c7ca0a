// Splitting the PATH variable into the folders to search, by the rules of either system.
// Pure function; any thread.
#pragma once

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

}  // namespace marlovent::platform
