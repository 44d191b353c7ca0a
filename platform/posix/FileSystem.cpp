#include "platform/FileSystem.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/PathList.h"

namespace marlovent::platform {
namespace {

bool IsExecutableFile(const std::string& Path) {
  struct stat Info {};
  return ::stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) &&
         ::access(Path.c_str(), X_OK) == 0;
}

constexpr const char* DefaultPath = "/usr/local/bin:/usr/bin:/bin";

std::string SearchedPath() {
  // The program never changes its environment, so no write can race this read.
  const char* Path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe)
  return Path ? Path : DefaultPath;
}

long long Nanoseconds(const timespec& Time) {
  return static_cast<long long>(Time.tv_sec) * 1000000000LL + Time.tv_nsec;
}

}  // namespace

std::string FindOnPath(const std::string& Name) {
  for (std::string Candidate : PathEntries(SearchedPath(), TPathListRules::Posix)) {
    if (Candidate.back() != '/') Candidate += '/';
    Candidate += Name;
    if (IsExecutableFile(Candidate)) return Candidate;
  }
  return {};
}

bool DirectoryExists(const std::string& Path) {
  struct stat Info {};
  return ::stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

void CreateDirectory(const std::string& Path) {
  if (::mkdir(Path.c_str(), 0777) == 0) return;
  const int Error = errno;
  throw EInOutError(
      "I/O error " + std::to_string(Error) + ": " + std::generic_category().message(Error), Error);
}

bool RemoveFile(const std::string& Path) {
  return ::unlink(Path.c_str()) == 0;
}

bool RenameIfFree(const std::string& From, const std::string& To) {
  if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0) return true;
  // A file system without the flag (some network and FUSE ones): test, then rename, which
  // leaves only a moment for another program to make a file of that name.
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat Info {};
  if (::lstat(To.c_str(), &Info) == 0 || errno != ENOENT) return false;
  return ::rename(From.c_str(), To.c_str()) == 0;
}

bool RenameOver(const std::string& From, const std::string& To) {
  return ::rename(From.c_str(), To.c_str()) == 0;
}

ProgramLookup LookUpProgram(const std::string& Dir, const std::string& Name) {
  ProgramLookup Lookup{Dir + Name, true, Dir, SearchedPath()};
  if (IsExecutableFile(Lookup.Path)) return Lookup;
  std::string Found = FindOnPath(Name);
  if (Found.empty()) {
    Lookup.Found = false;
  } else {
    Lookup.Path = std::move(Found);
  }
  return Lookup;
}

std::optional<FileStamp> StampOf(const std::string& Path) {
  struct stat Info {};
  if (::stat(Path.c_str(), &Info) != 0) return std::nullopt;
  return FileStamp{
      static_cast<unsigned long long>(Info.st_dev), static_cast<unsigned long long>(Info.st_ino),
      static_cast<long long>(Info.st_size), Nanoseconds(Info.st_mtim), Nanoseconds(Info.st_ctim)};
}

}  // namespace marlovent::platform
