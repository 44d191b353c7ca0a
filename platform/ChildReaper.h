// ChildReaper: the process-wide keeper of children that nobody waits for any more (a run
// that ended by a time-out leaves its child running). It drains each child's output so that
// the child never blocks on a full pipe, and reaps the child when it ends.
//
// The reaper owns every Orphan it adopted until that child has ended. Adopt may be called
// from any thread (by ChildRun). On POSIX a single background thread of the reaper's own,
// started by the first Adopt, does the waiting; it blocks in poll and never kills anyone.
// On Windows each adopted child has a thread that blocks in its reads; the child's job goes
// once the child has ended, and at the program's end the reaper ends the jobs still
// running, so nothing outlives the program there either.
#pragma once

#include <cstddef>
#include <memory>

namespace marlovent::platform {

// A child handed over with its output channel, as this system holds them; defined in
// platform/posix/Orphan.h and platform/win32/Orphan.h, which the system's ChildRun includes.
struct Orphan;

class ChildReaper {
 public:
  static ChildReaper& Instance();
  // Takes Child over: drains its output and reaps it once it has ended.
  void Adopt(Orphan&& Child);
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
