/*
 * Implements the file operations on Windows by converting each UTF-8 path to UTF-16 and calling
 * the wide API. Failures come back as false or an empty stamp, except in CreateDirectory, which
 * throws.
 */
#include "platform/FileSystem.h"

#include <windows.h>

#include "platform/SystemError.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Utf16.h"

// windows.h names its own CreateDirectory as a macro.
#undef CreateDirectory

namespace marlovent::platform {
namespace {

// Joins the two 32-bit halves of a FILETIME and scales its 100-nanosecond count to nanoseconds: a
// value of 3 becomes 300.
long long Nanoseconds(const FILETIME& Time) {
  // 100-nanosecond steps.
  return static_cast<long long>((static_cast<unsigned long long>(Time.dwHighDateTime) << 32) |
                                Time.dwLowDateTime) *
         100;
}

}  // namespace

bool DirectoryExists(const std::string& Path) {
  const DWORD Attributes = ::GetFileAttributesW(Utf16(Path).c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void CreateDirectory(const std::string& Path) {
  if (::CreateDirectoryW(Utf16(Path).c_str(), nullptr)) return;
  const int Error = static_cast<int>(::GetLastError());
  throw EInOutError("I/O error " + std::to_string(Error) + ": " + SystemErrorText(Error), Error);
}

bool RemoveFile(const std::string& Path) {
  return ::DeleteFileW(Utf16(Path).c_str()) != 0;
}

bool RenameIfFree(const std::string& From, const std::string& To) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when To exists.
  return ::MoveFileExW(Utf16(From).c_str(), Utf16(To).c_str(), 0) != 0;
}

bool RenameOver(const std::string& From, const std::string& To) {
  return ::MoveFileExW(Utf16(From).c_str(), Utf16(To).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::optional<FileStamp> StampOf(const std::string& Path) {
  // Access 0 asks for neither reading nor writing, so with every share mode the open does not
  // conflict with other handles; backup semantics lets a directory open too.
  const UniqueHandle File(
      ::CreateFileW(Utf16(Path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION Info{};
  if (!File.Valid() || !::GetFileInformationByHandle(File.Get(), &Info)) return std::nullopt;
  const auto Join = [](DWORD High, DWORD Low) {
    return (static_cast<unsigned long long>(High) << 32) | Low;
  };
  // The volume serial and the 64-bit file index together identify the file, so a file replaced at
  // the same path gives a different stamp.
  return FileStamp{Info.dwVolumeSerialNumber, Join(Info.nFileIndexHigh, Info.nFileIndexLow),
                   static_cast<long long>(Join(Info.nFileSizeHigh, Info.nFileSizeLow)),
                   Nanoseconds(Info.ftLastWriteTime), Nanoseconds(Info.ftCreationTime)};
}

}  // namespace marlovent::platform
