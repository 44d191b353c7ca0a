// The one thread every child process is created from.
//
// A child asks the kernel to kill it when its parent goes (the parent-death signal), so
// that no child outlives the program, not even after SIGKILL. The kernel ties that signal
// to the thread that created the child, not to the process: a child created on a run's
// worker would die with the worker, while a run that timed out must leave its child
// running. So children are created here, on a thread that lives as long as the program.
//
// Run may be called from any thread; it blocks until the job has run on the spawn thread
// and passes on the job's exception. Jobs run one at a time, in the order they came.
#pragma once

#include <functional>
#include <memory>

namespace marlovent::platform {

class SpawnThread {
 public:
  static SpawnThread& Instance();
  // Runs Job on the spawn thread and waits for it; Job's exception is thrown here.
  void Run(const std::function<void()>& Job);

  SpawnThread(const SpawnThread&) = delete;
  SpawnThread& operator=(const SpawnThread&) = delete;
  ~SpawnThread();  // at the program's end: the thread ends, and with it every child left

 private:
  SpawnThread();
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

}  // namespace marlovent::platform
