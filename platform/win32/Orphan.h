// Orphan (Windows): a child that its run has left running, as the ChildReaper takes it over:
// the child's process, the job that holds its tree, and its output. Windows only.
//
// Move-only; it owns its handles.
#pragma once

#include "platform/win32/UniqueHandle.h"

namespace marlovent::platform {

struct Orphan {
  UniqueHandle Process;
  UniqueHandle Job;     // ends what the child left running once the child has ended
  UniqueHandle Output;  // an overlapped pipe with no read under way; drained until it closes
};

}  // namespace marlovent::platform
