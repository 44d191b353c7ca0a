// Orphan (POSIX): a child that its run has left running, as the ChildReaper takes it over:
// its pid, the descriptor that tells its end, and its output. POSIX only.
//
// Move-only; it owns its descriptors.
#pragma once

#include <sys/types.h>

#include "platform/posix/FileDescriptor.h"

namespace marlovent::platform {

struct Orphan {
  pid_t Pid = -1;
  UniqueFd ExitFd;  // readable once the child has ended; may be invalid: then the reaper
                    // looks every so often
  UniqueFd Output;  // drained and closed at its end of data
};

}  // namespace marlovent::platform
