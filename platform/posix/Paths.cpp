/*
 * Answers the path questions for POSIX: only '/' separates, no prefix counts as a root, and
 * program names gain no suffix.
 */
#include "platform/Paths.h"

#include <unistd.h>

#include <cerrno>

#include "platform/SystemError.h"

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

std::string ExecutablePath() {
  std::string Path(256, '\0');
  while (true) {
    const ssize_t Length = ::readlink("/proc/self/exe", Path.data(), Path.size());
    if (Length < 0) throw SystemError("readlink /proc/self/exe", errno);
    // readlink gives no sign that it truncated, so only a result shorter than the buffer is whole;
    // a 300-byte path fills 256 bytes, the buffer doubles to 512, and the next read fits.
    if (std::size_t(Length) < Path.size()) {
      Path.resize(std::size_t(Length));
      return Path;
    }
    Path.resize(Path.size() * 2);
  }
}

}  // namespace marlovent::platform
