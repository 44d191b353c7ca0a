// The search for an outside program that FileSystem.h declares, the same on both systems;
// what differs between them comes from SystemPath.h.
#include "platform/FileSystem.h"
#include "platform/PathList.h"
#include "platform/SystemPath.h"

namespace marlovent::platform {

std::string FindOnPath(const std::string& Name) {
  return FindInPathList(SearchedPath(), Name, PathListRules(), IsProgramFile);
}

ProgramLookup LookUpProgram(const std::string& Dir, const std::string& Name) {
  ProgramLookup Lookup{Dir + Name, true, Dir, SearchedPath()};
  if (IsProgramFile(Lookup.Path)) return Lookup;
  std::string Found = FindInPathList(Lookup.PathList, Name, PathListRules(), IsProgramFile);
  if (Found.empty()) {
    Lookup.Found = false;
  } else {
    Lookup.Path = std::move(Found);
  }
  return Lookup;
}

}  // namespace marlovent::platform
