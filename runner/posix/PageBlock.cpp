/*
 * Maps private anonymous read-write pages with mmap and unmaps them, turning MAP_FAILED into
 * nullptr so callers test one failure value.
 */
#include <sys/mman.h>

#include "runner/PageBlock.h"

namespace marlovent {

void* TPageBlock::MapPages(std::size_t Size) noexcept {
  void* Mapped = ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return Mapped == MAP_FAILED ? nullptr : Mapped;
}

void TPageBlock::UnmapPages(void* Data, std::size_t Size) noexcept {
  ::munmap(Data, Size);
}

}  // namespace marlovent
