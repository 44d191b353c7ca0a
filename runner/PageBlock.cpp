#include "runner/PageBlock.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

namespace marlovent {

TPageBlock::TPageBlock(std::size_t Size) {
  FSize = (Size + Alignment - 1) / Alignment * Alignment;
  if (FSize == 0) return;
  // Map one alignment more than needed and give back the ends outside the aligned part:
  // only a 2 MiB-aligned range can be backed by a huge page.
  const std::size_t Mapped = FSize + Alignment;
  void* Raw = ::mmap(nullptr, Mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Raw == MAP_FAILED) throw std::bad_alloc();
  const auto Start = reinterpret_cast<std::uintptr_t>(Raw);
  const std::uintptr_t Aligned = (Start + Alignment - 1) / Alignment * Alignment;
  if (Aligned > Start) ::munmap(Raw, Aligned - Start);
  const std::uintptr_t Tail = Aligned + FSize;
  if (Start + Mapped > Tail) ::munmap(reinterpret_cast<void*>(Tail), Start + Mapped - Tail);
  FData = reinterpret_cast<char*>(Aligned);
  // Only advice: without transparent huge pages the block works with small pages.
  ::madvise(FData, FSize, MADV_HUGEPAGE);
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
