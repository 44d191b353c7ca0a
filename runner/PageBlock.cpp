/*
 * Maps, moves and releases a block's pages. A zero size maps nothing, a move leaves its source
 * empty, and Reset unmaps whatever is held.
 */
#include "runner/PageBlock.h"

#include <new>
#include <utility>

namespace marlovent {

TPageBlock::TPageBlock(std::size_t Size) : FSize(Size) {
  if (FSize == 0) return;
  FData = static_cast<char*>(MapPages(FSize));
  if (FData == nullptr) throw std::bad_alloc();
}

TPageBlock::TPageBlock(TPageBlock&& Other) noexcept
    : FData(std::exchange(Other.FData, nullptr)), FSize(std::exchange(Other.FSize, 0)) {}

TPageBlock& TPageBlock::operator=(TPageBlock&& Other) noexcept {
  if (this != &Other) {
    // Unmaps this block's own pages before taking Other's, so each mapping keeps exactly one
    // owner.
    Reset();
    FData = std::exchange(Other.FData, nullptr);
    FSize = std::exchange(Other.FSize, 0);
  }
  return *this;
}

void TPageBlock::Reset() noexcept {
  if (FData != nullptr) UnmapPages(FData, FSize);
  FData = nullptr;
  FSize = 0;
}

}  // namespace marlovent
