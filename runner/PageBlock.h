// TPageBlock: one block of anonymous memory for bulk storage, sized and aligned in 2 MiB
// steps and offered to the kernel for transparent huge pages (madvise). Storage that grows
// by hundreds of megabytes then takes one page fault per 2 MiB instead of one per 4 KiB,
// which is most of the cost of keeping a flooding child's output.
//
// The block owns its mapping and returns it to the system when it goes; it moves, never
// copies. Its bytes start zeroed. Not thread-safe itself: the owner guards it.
#pragma once

#include <cstddef>

namespace marlovent {

class TPageBlock {
 public:
  static constexpr std::size_t Alignment = std::size_t{2} << 20;

  TPageBlock() = default;
  // Size is rounded up to a multiple of Alignment. Throws std::bad_alloc when the system
  // has no memory for it.
  explicit TPageBlock(std::size_t Size);
  TPageBlock(TPageBlock&& Other) noexcept;
  TPageBlock& operator=(TPageBlock&& Other) noexcept;
  TPageBlock(const TPageBlock&) = delete;
  TPageBlock& operator=(const TPageBlock&) = delete;
  ~TPageBlock() { Reset(); }

  char* Data() const { return FData; }
  std::size_t Size() const { return FSize; }

 private:
  void Reset() noexcept;

  char* FData = nullptr;
  std::size_t FSize = 0;
};

}  // namespace marlovent
