// TWorkflowView: what the conversion workflow tells the window, and TWaitFunction: how the
// workflow waits while a child runs.
//
// The workflow (Workflow.h) knows nothing of controls: it says that the progress moved, that
// the information text or an entry of the queue changed, and the window shows it. It waits
// through a function that the window injects, the window's event loop, so the window stays live
// while the encoder or the player runs; tests without a window wait on the interface thread's
// request queue instead.
// The view's calls come on the interface thread; the view outlives the workflow.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace marlovent {

class TWorkflowView {
 public:
  virtual ~TWorkflowView() = default;
  // The progress bar's range is now 0 to Max (the running file's length in seconds).
  virtual void ProgressRangeChanged(std::int32_t Max) = 0;
  // The progress bar's position is now Position (the encoder's second); 0 at a run's end.
  virtual void ProgressChanged(std::int32_t Position) = 0;
  // The text that says what the program does now ("正在转换 " and the path, ...).
  virtual void InfoChanged(const std::string& Text) = 0;
  // The queue's entry at Index has a new status (and tooltip).
  virtual void EntryChanged(int Index) = 0;
  // The progress bar's text: the running entry's percent and the batch's time left
  // ("37%  剩余约 12:34"); empty for none.
  virtual void ProgressTextChanged(const std::string& Text) = 0;
};

using TWaitClock = std::chrono::steady_clock;
// Serves the interface thread's events until Done answers true or Deadline (when given) has
// passed, sleeping while there is nothing to do; Done is tested again after each event and
// each MainThreadQueue::Wake. Returns Done's last answer.
using TWaitFunction = std::function<bool(const std::function<bool()>& Done,
                                         std::optional<TWaitClock::time_point> Deadline)>;

}  // namespace marlovent
