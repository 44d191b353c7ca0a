// ChildRun: the child process of one run of the command runner, with its output channel.
//
// Start runs a command line as a hidden child without a shell: its standard input is a
// pipe that is never written (a child that reads it waits), its standard output and
// standard error are one pipe that this object reads, and it inherits nothing else. On
// POSIX the command line is split by the Windows rules (SplitCommandLine) and the child
// leads a process group of its own; on Windows the command line reaches CreateProcessW
// verbatim, the child splits it itself, and the child's tree lives in a job object. Either
// way no child outlives the program.
//
// The object owns the child until it has been reaped or abandoned; one that goes while its
// child still runs abandons it to the ChildReaper. One thread uses it at a time (the run's
// worker); only Wait blocks, and it ends early when its WakeEvent is signalled.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ChildEnd.h"
#include "platform/SystemError.h"
#include "platform/WakeEvent.h"

namespace marlovent::platform {

// The program of a command line could not be started.
class ChildStartError : public SystemError {
 public:
  using SystemError::SystemError;
};

class ChildRun {
 public:
  // Throws ChildStartError when the program cannot be started, SystemError when the pipes
  // cannot be made.
  explicit ChildRun(const std::string& CommandLine);
  ChildRun(ChildRun&&) noexcept;
  ChildRun& operator=(ChildRun&&) = delete;
  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;
  ~ChildRun();

  // How the child ended, once it has; empty while it runs. Does not reap: KillTree still
  // reaches what the child left behind.
  std::optional<ChildEnd> Ended() const;
  bool HasEnded() const { return Ended().has_value(); }

  // Everything that waits in the output now, in one read; empty when nothing waits. The
  // bytes stay valid until the next Read. Once Ended has answered, a Read takes all the
  // child wrote before it ended.
  std::string_view Read();

  // Blocks until output waits, the child ends, Wake is signalled (and clears it) or
  // TimeoutMs milliseconds have passed (-1: no time limit).
  void Wait(WakeEvent& Wake, int TimeoutMs);

  // The child's process id; on POSIX also the id of the process group it leads.
  unsigned long ProcessId() const;

  // Kills the child and everything it started; nothing once it has been reaped.
  void KillTree();
  // Waits for the child's end, reaps it and returns how it ended.
  ChildEnd Reap();
  // Leaves a running child to the ChildReaper, which drains its output until it ends.
  void Abandon();

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

}  // namespace marlovent::platform
