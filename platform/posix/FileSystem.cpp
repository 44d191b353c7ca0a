/*
 * Thin POSIX wrappers over stat, mkdir, unlink and rename. Most failures come back as false or an
 * empty optional; CreateDirectory instead throws EInOutError carrying errno and its text. StampOf
 * packs device, inode, size and the two times into one FileStamp.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace marlovent::platform {
namespace {

long long Nanoseconds(const timespec& Time) {
  // Seconds and nanoseconds as one count: 2 s and 500 ns give 2000000500.
  return static_cast<long long>(Time.tv_sec) * 1000000000LL + Time.tv_nsec;
}

}  // namespace

bool DirectoryExists(const std::string& Path) {
  struct stat Info {};
  return ::stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

void CreateDirectory(const std::string& Path) {
  // The process umask trims mode 0777.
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
  // A name that exists, even as a dangling link, or a failing lstat counts as taken.
  if (::lstat(To.c_str(), &Info) == 0 || errno != ENOENT) return false;
  return ::rename(From.c_str(), To.c_str()) == 0;
}

bool RenameOver(const std::string& From, const std::string& To) {
  // Plain rename replaces an existing To in one step.
  return ::rename(From.c_str(), To.c_str()) == 0;
}

std::optional<FileStamp> StampOf(const std::string& Path) {
  struct stat Info {};
  if (::stat(Path.c_str(), &Info) != 0) return std::nullopt;
  return FileStamp{
      static_cast<unsigned long long>(Info.st_dev), static_cast<unsigned long long>(Info.st_ino),
      static_cast<long long>(Info.st_size), Nanoseconds(Info.st_mtim), Nanoseconds(Info.st_ctim)};
}

}  // namespace marlovent::platform
