// UniqueHandle: an owned Windows handle, closed when its owner lets it go. Windows only.
//
// Belongs to one owner at a time (move-only); any thread, one at a time.
#pragma once

#include <windows.h>

#include <utility>

namespace marlovent::platform {

// Closes its handle when it goes. Empty: null or INVALID_HANDLE_VALUE.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE Handle) : FHandle(Handle) {}
  UniqueHandle(UniqueHandle&& Other) noexcept : FHandle(std::exchange(Other.FHandle, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& Other) noexcept {
    if (this != &Other) {
      Reset();
      FHandle = std::exchange(Other.FHandle, nullptr);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Reset(); }

  HANDLE Get() const { return FHandle; }
  bool Valid() const { return FHandle != nullptr && FHandle != INVALID_HANDLE_VALUE; }
  void Reset() {
    if (Valid()) ::CloseHandle(FHandle);
    FHandle = nullptr;
  }

 private:
  HANDLE FHandle = nullptr;
};

}  // namespace marlovent::platform
