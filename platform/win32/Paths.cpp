#include "platform/Paths.h"

#include <windows.h>

#include "platform/SystemError.h"
#include "platform/win32/Utf16.h"

namespace marlovent::platform {

const char PathSeparator = '\\';

bool IsPathSeparator(char C) {
  return C == '\\' || C == '/';
}

std::size_t FileNameStart(const std::string& Path) {
  const std::size_t Last = Path.find_last_of("\\/:");
  return Last == std::string::npos ? 0 : Last + 1;
}

std::size_t RootPrefixLength(const std::string& Path) {
  // "\\server\share": two separators, the server, a separator, the share.
  if (Path.size() < 2 || !IsPathSeparator(Path[0]) || !IsPathSeparator(Path[1])) return 0;
  std::size_t At = 2;
  for (int Part = 0; Part < 2; ++Part) {
    while (At < Path.size() && !IsPathSeparator(Path[At])) ++At;
    if (Part == 0 && At < Path.size()) ++At;
  }
  return At;
}

bool IsRootLevel(const std::string& Level) {
  if (Level.empty()) return true;  // before a leading separator: the current drive's root
  if (Level.size() == 2 && Level[1] == ':') return true;
  return RootPrefixLength(Level) == Level.size();
}

std::string ExecutableName(const std::string& Name) {
  return Name + ".exe";
}

std::string ExecutablePath() {
  // The path may be longer than MAX_PATH: grow the buffer until the whole of it fits.
  std::wstring Path(MAX_PATH, L'\0');
  while (true) {
    const DWORD Length = ::GetModuleFileNameW(nullptr, Path.data(), DWORD(Path.size()));
    if (Length == 0) throw SystemError("GetModuleFileNameW", static_cast<int>(::GetLastError()));
    if (Length < Path.size()) {
      Path.resize(Length);
      return Utf8(Path);
    }
    Path.resize(Path.size() * 2);
  }
}

}  // namespace marlovent::platform
