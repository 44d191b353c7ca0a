// The process-wide keeper of children that nobody waits for any more (a run that ended by
// a time-out leaves its child running). It drains each child's output so that the child
// never blocks on a full pipe, and reaps the child when it ends.
//
// Adopt may be called from any thread (by ChildRun). On POSIX a single background thread
// of the reaper's own, started by the first Adopt, does the waiting; it blocks in poll and
// never kills anyone. On Windows each adopted child has a thread that blocks in its reads;
// the child's job goes once the child has ended, and at the program's end the reaper ends
// the jobs still running, so nothing outlives the program there either.
#pragma once

#include <cstddef>
#include <memory>

#ifdef _WIN32
#include "platform/win32/Utf16.h"
#else
#include <sys/types.h>

#include "platform/posix/FileDescriptor.h"
#endif

namespace marlovent::platform {

class ChildReaper {
 public:
  static ChildReaper& Instance();
#ifdef _WIN32
  // Output: an overlapped pipe with no read under way.
  void Adopt(UniqueHandle Process, UniqueHandle Job, UniqueHandle Output);
#else
  void Adopt(pid_t Pid, UniqueFd ExitFd, UniqueFd Output);
#endif
  // Children adopted and not yet reaped.
  std::size_t Pending() const;

  ChildReaper(const ChildReaper&) = delete;
  ChildReaper& operator=(const ChildReaper&) = delete;
  ~ChildReaper();

 private:
  ChildReaper();
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

}  // namespace marlovent::platform
