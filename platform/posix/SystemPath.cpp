#include "platform/SystemPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace marlovent::platform {

std::string SearchedPath() {
  // The program never changes its environment, so no write can race this read.
  const char* Path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe)
  return Path ? Path : "/usr/local/bin:/usr/bin:/bin";
}

TPathListRules PathListRules() {
  return TPathListRules::Posix;
}

bool IsProgramFile(const std::string& Path) {
  struct stat Info {};
  return ::stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) &&
         ::access(Path.c_str(), X_OK) == 0;
}

}  // namespace marlovent::platform
