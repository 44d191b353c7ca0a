// WakeEvent: one thread signals it to end another thread's wait for its child and output.
//
// Signal and Clear may be called from any thread; the waiting thread waits on Native(): an
// eventfd to poll on POSIX, a manual-reset event handle to wait for on Windows. The event
// owns what it wraps.
#pragma once

#include <memory>

namespace marlovent::platform {

class WakeEvent {
 public:
#ifdef _WIN32
  using NativeType = void*;  // HANDLE
#else
  using NativeType = int;
#endif

  WakeEvent();
  ~WakeEvent();
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  NativeType Native() const {
    return FNative;
  }
  void Signal();
  void Clear();

 private:
  NativeType FNative;
};

}  // namespace marlovent::platform
