// The small file layer the conversion needs: is a path a folder, make one folder level,
// remove a file, find an outside program, and tell whether a file has changed.
//
// Paths are the program's byte strings: on POSIX the file system's own bytes (UTF-8 in a UTF-8
// locale, but any bytes pass), handed to the system as they are; on Windows UTF-8, turned into
// UTF-16 at each call. Stateless functions; any thread.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace marlovent::platform {

// A failed file operation, carrying the system's error number.
class EInOutError : public std::runtime_error {
 public:
  EInOutError(const std::string& Message, int ErrorCode)
      : std::runtime_error(Message), FErrorCode(ErrorCode) {}
  int ErrorCode() const { return FErrorCode; }

 private:
  int FErrorCode;
};

// True when Path names an existing folder (a plain file of that name does not count).
bool DirectoryExists(const std::string& Path);

// Creates the one folder Path (its parent must exist). Throws EInOutError
// ("I/O error <errno>: <text>") when it cannot.
void CreateDirectory(const std::string& Path);

// Removes the file Path; false when it was not there or could not be removed.
bool RemoveFile(const std::string& Path);

// Gives the file From the name To, in one step, only when To names no file yet: a file at To
// is never replaced. False when To exists or the rename fails.
bool RenameIfFree(const std::string& From, const std::string& To);

// Gives the file From the name To in one step, replacing a file at To; false when it fails.
bool RenameOver(const std::string& From, const std::string& To);

// The first file Name that the system can run (IsProgramFile) in a folder of PATH (of
// /usr/local/bin:/usr/bin:/bin when PATH is unset on POSIX), its entries read by the
// system's rules (PathEntries: on Windows without their double quotes; an empty entry, the
// working folder, is skipped); "" when none. The same search on both systems
// (FindInPathList), with each system's parts from SystemPath.h.
std::string FindOnPath(const std::string& Name);

// Where an outside program was looked for, and what was found.
struct ProgramLookup {
  std::string Path;      // the program to run; Dir + Name when it was found nowhere
  bool Found = false;    // false: Path does not exist as an executable file
  std::string Dir;       // the program's own folder, looked in first
  std::string PathList;  // the PATH that was searched then
};

// Where to run the outside program Name from: Dir + Name when that is an executable file,
// else the first executable match on PATH, else Dir + Name (which then fails to start).
ProgramLookup LookUpProgram(const std::string& Dir, const std::string& Name);

// What identifies one state of a file: a file that was rewritten, truncated or replaced
// has another stamp.
struct FileStamp {
  unsigned long long Device = 0, Inode = 0;
  long long Size = 0;
  long long ModifiedNs = 0, ChangedNs = 0;
  bool operator==(const FileStamp&) const = default;
  // The same file, whatever its state and whichever name reached it: a link, another spelling
  // of the path, or another letter case where the file system ignores case.
  bool SameFileAs(const FileStamp& Other) const {
    return Device == Other.Device && Inode == Other.Inode;
  }
};

// The stamp of the file at Path; empty when there is none.
std::optional<FileStamp> StampOf(const std::string& Path);

}  // namespace marlovent::platform
