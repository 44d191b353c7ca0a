/*
 * Answers the Windows side of program lookup: the PATH variable in UTF-8, Windows path-list rules,
 * and whether a path names an existing non-folder.
 */
#include "platform/SystemPath.h"

#include <windows.h>

#include <cstdlib>

#include "platform/win32/Utf16.h"

namespace marlovent::platform {

std::string SearchedPath() {
  const wchar_t* Path = ::_wgetenv(L"PATH");
  return Path ? Utf8(Path) : std::string();
}

TPathListRules PathListRules() {
  return TPathListRules::Windows;
}

bool IsProgramFile(const std::string& Path) {
  const DWORD Attributes = ::GetFileAttributesW(Utf16(Path).c_str());
  // A missing path gives INVALID_FILE_ATTRIBUTES and so false.
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace marlovent::platform
