// HelperProcess: a hidden helper program that outlives the program, fed through a pipe.
//
// The helper's standard input is the read end of a pipe whose write end only this object
// holds. When the program ends, however it ends (also killed from outside), the system
// closes that end and the helper reads the end of its input: that is how it learns the
// program is gone. The helper is started outside the program's job and process group, so
// what ends the program does not end it too.
//
// On Windows the helper is started outside the program's job; on POSIX in a session of its
// own, and a write to a helper that has gone fails rather than raising SIGPIPE. One owner;
// Send from one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace marlovent::platform {

class HelperProcess {
 public:
  // Starts the helper with CommandLine (split as the runner splits its command lines); nothing
  // when it cannot be started (the program then goes on without it).
  static std::unique_ptr<HelperProcess> Start(const std::string& CommandLine);
  ~HelperProcess();  // closes the pipe: the helper reads its end
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  // Writes Text into the pipe; false when the helper has gone.
  bool Send(std::string_view Text);

  struct Impl;
  explicit HelperProcess(std::unique_ptr<Impl> Own);  // Start's

 private:
  std::unique_ptr<Impl> FImpl;
};

// The running program's process id.
unsigned long CurrentProcessId();

// Blocks until every process whose parent was process Parent has ended, or TimeoutMs
// milliseconds have passed. For a helper whose program has gone: its children may still be
// on their way out, holding files open.
// Windows only: elsewhere a program's children belong to init once it has gone.
void WaitForChildrenOf(unsigned long Parent, int TimeoutMs);

// Kills what is left of the process group that a runner's child led (the child's process id,
// ChildRun::ProcessId) and blocks until it has ended or TimeoutMs milliseconds have passed.
// POSIX only: a child that the program's death ended may have left children of its own
// running in its group. On Windows the child's job object ends its whole tree.
void EndProcessGroup(unsigned long Group, int TimeoutMs);

}  // namespace marlovent::platform
