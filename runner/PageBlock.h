// TPageBlock: one block of anonymous memory mapped straight from the system, for bulk
// storage that grows by hundreds of megabytes. Unlike heap memory it goes back to the
// system as soon as the block goes, and a block's pages are touched only as it fills.
//
// Small pages on purpose. Huge pages (madvise MADV_HUGEPAGE on 2 MiB-aligned blocks) cut
// the page faults of a first flood from tens of thousands to about a hundred, but on the
// virtual machines this program is measured on they come from memory that the host has not
// backed yet: a process's first 200 MB flood then took 0.9 to 1.3 s instead of 0.2 to
// 0.4 s with small pages. The list reuses its blocks from run to run, so later runs take
// no page faults either way.
//
// The block owns its mapping; it moves, never copies. Its bytes start zeroed. Not
// thread-safe itself: the owner guards it.
#pragma once

#include <cstddef>

namespace marlovent {

class TPageBlock {
 public:
  TPageBlock() = default;
  // Throws std::bad_alloc when the system has no memory for it.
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
  // The system's side, one per system: zeroed pages, or null when there is no memory.
  static void* MapPages(std::size_t Size) noexcept;
  static void UnmapPages(void* Data, std::size_t Size) noexcept;

  char* FData = nullptr;
  std::size_t FSize = 0;
};

}  // namespace marlovent
