// What the runner benchmarks of both systems share: a clock, and a run waited for to its end.
// Each benchmark runs on one thread; the runner's handlers run on its worker.
#pragma once

#include <chrono>
#include <functional>
#include <future>

#include "runner/CommandRunner.h"

namespace marlovent::bench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point Start) {
  return std::chrono::duration<double>(Clock::now() - Start).count();
}

// Runs R's command line and returns once the run has ended (OnTerminated, which it sets);
// AtEnd, when given, runs on the worker just before.
inline void RunToEnd(TCommandRunner& R, const std::function<void()>& AtEnd = {}) {
  std::promise<void> Ended;
  R.OnTerminated = [&](TCommandRunner&) {
    if (AtEnd) AtEnd();
    Ended.set_value();
  };
  R.Execute();
  Ended.get_future().wait();
  R.Stop();
}

}  // namespace marlovent::bench
