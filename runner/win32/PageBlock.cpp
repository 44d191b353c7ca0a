#include <windows.h>

#include <new>
#include <utility>

#include "runner/PageBlock.h"

namespace marlovent {

TPageBlock::TPageBlock(std::size_t Size) : FSize(Size) {
  if (FSize == 0) return;
  void* Mapped = ::VirtualAlloc(nullptr, FSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (Mapped == nullptr) throw std::bad_alloc();
  FData = static_cast<char*>(Mapped);
}

TPageBlock::TPageBlock(TPageBlock&& Other) noexcept
    : FData(std::exchange(Other.FData, nullptr)), FSize(std::exchange(Other.FSize, 0)) {}

TPageBlock& TPageBlock::operator=(TPageBlock&& Other) noexcept {
  if (this != &Other) {
    Reset();
    FData = std::exchange(Other.FData, nullptr);
    FSize = std::exchange(Other.FSize, 0);
  }
  return *this;
}

void TPageBlock::Reset() noexcept {
  if (FData != nullptr) ::VirtualFree(FData, 0, MEM_RELEASE);
  FData = nullptr;
  FSize = 0;
}

}  // namespace marlovent
