// HelperProcess: a hidden helper program that outlives the program, fed through a pipe.
//
// The helper's standard input is the read end of a pipe whose write end only this object
// holds. When the program ends, however it ends (also killed from outside), the system
// closes that end and the helper reads the end of its input: that is how it learns the
// program is gone. The helper is started outside the program's job and process group, so
// what ends the program does not end it too.
//
// Only Windows has one (there a program killed from outside cannot clean up after itself,
// and its children die with it through their job objects); elsewhere Start gives nothing.
// One owner; Send from one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace marlovent::platform {

class HelperProcess {
 public:
  // Starts the helper with CommandLine; nothing when this system has none or it cannot be
  // started (the program then goes on without it).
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
void WaitForChildrenOf(unsigned long Parent, int TimeoutMs);

}  // namespace marlovent::platform
