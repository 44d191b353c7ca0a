// UTF-8 inside the program, UTF-16 at every Windows call: the two conversions, and an owned
// Windows handle. Windows only; stateless functions, any thread; a UniqueHandle belongs to
// one owner at a time.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

namespace marlovent::platform {

std::wstring Utf16(const std::string& Text);
std::string Utf8(const std::wstring& Text);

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
