// ChildEnd: how a child process ended. A plain value.
//
// On POSIX a child exits with a status or is killed by a signal; on Windows it always has
// an exit code (Signal stays 0), also when its job was terminated.
#pragma once

namespace marlovent::platform {

struct ChildEnd {
  int Status = 0;  // the exit status; 0 when a signal killed it
  int Signal = 0;  // the signal that killed it; 0 when it exited
  // The one number of the runner: the exit status, or 128 + the signal number.
  int ExitCode() const { return Signal != 0 ? 128 + Signal : Status; }
  bool operator==(const ChildEnd&) const = default;
};

}  // namespace marlovent::platform
