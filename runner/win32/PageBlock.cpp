/*
 * Reserves and commits read-write pages in one VirtualAlloc call; MEM_RELEASE frees the whole
 * region, so Size goes unused.
 */
#include <windows.h>

#include "runner/PageBlock.h"

namespace marlovent {

void* TPageBlock::MapPages(std::size_t Size) noexcept {
  return ::VirtualAlloc(nullptr, Size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void TPageBlock::UnmapPages(void* Data, std::size_t /*Size*/) noexcept {
  ::VirtualFree(Data, 0, MEM_RELEASE);
}

}  // namespace marlovent
