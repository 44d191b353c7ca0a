#include "platform/Paths.h"

namespace marlovent::platform {

const char PathSeparator = '/';

bool IsPathSeparator(char C) {
  return C == '/';
}

std::size_t FileNameStart(const std::string& Path) {
  const std::size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? 0 : Slash + 1;
}

std::size_t RootPrefixLength(const std::string&) {
  return 0;
}

bool IsRootLevel(const std::string& Level) {
  return Level.empty();  // the prefix before a leading "/": the root
}

std::string ExecutableName(const std::string& Name) {
  return Name;
}

}  // namespace marlovent::platform
