#include "runner/PageBlock.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace marlovent {

TPageBlock::TPageBlock(std::size_t Size) : FSize(Size) {
  if (FSize == 0) return;
  void* Mapped = ::mmap(nullptr, FSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Mapped == MAP_FAILED) throw std::bad_alloc();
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
  if (FData != nullptr) ::munmap(FData, FSize);
  FData = nullptr;
  FSize = 0;
}

}  // namespace marlovent
