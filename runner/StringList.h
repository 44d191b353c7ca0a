// TStringList: the runner's list of output lines.
//
// One writer, any number of readers. Add, Append and Clear are called by one thread at a
// time: during a run the run's worker, between runs the runner's owner (the hand-over is
// ordered by starting and joining the worker). Count, operator[], Text and Snapshot may be
// called from any thread at any time, also while the writer appends; each call sees the
// list as it was at one moment, and Snapshot and Text give a consistent copy of it.
//
// The lines are kept compactly: their bytes back to back in large blocks and one end
// offset per line in large blocks too (2 MiB each), so that a run with millions of short
// lines costs little more than its output. An append takes no
// lock: the writer fills in the bytes and the line's end, then publishes the new count;
// readers look only at lines below the count they read. A lock is taken only when the
// writer adds a block or clears, and by readers, which copy under it.
//
// Clear keeps the blocks that the cleared lines filled and releases the others: a run
// like the last one reuses the pages that are already mapped (fresh pages must first be
// zeroed by the system, which costs more than filling them), while a list that once held
// a flood shrinks back after one smaller run. Destruction releases everything.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runner/PageBlock.h"
#include "runner/ShortCopy.h"

namespace marlovent {

class TStringList {
 public:
  int Count() const { return static_cast<int>(FCount.load(std::memory_order_acquire)); }
  std::string operator[](int Index) const;  // out of range: std::out_of_range
  std::string Text() const;                 // each line followed by "\r\n"
  std::vector<std::string> Snapshot() const;

  // Writer only.
  void Add(const std::string& S) { Append(S); }
  void Append(std::string_view S) {  // more than INT_MAX lines: std::length_error
    if (S.size() < static_cast<std::size_t>(FByteLimit - FByteCursor) && FEndCursor != FEndLimit) {
      AppendInPlace(S);
    } else {
      AppendAfterGrowing(S);
    }
  }
  void Clear();

 private:
  static constexpr std::size_t BlockSize = std::size_t{2} << 20;
  static constexpr std::size_t EndsPerBlock = BlockSize / sizeof(std::uint64_t);
  static constexpr std::size_t WritePrefetchDistance = 2048;

  // Readers, under FMutex, for I below the count they read.
  std::uint64_t BeginOf(std::size_t I) const { return I == 0 ? 0 : EndOf(I - 1); }
  std::uint64_t EndOf(std::size_t I) const;
  void CopyOut(std::uint64_t Begin, std::uint64_t End, std::string& To) const;
  std::string Line(std::size_t I) const;
  // Writer.
  void AppendInPlace(std::string_view S) {
    // The block's memory is far from the cache: asking for it 2 KiB ahead of the writes
    // lets them find it there, which a flood of short lines notices (a prefetch never faults).
    __builtin_prefetch(FByteCursor + WritePrefetchDistance, 1, 0);
    CopyShort(FByteCursor, S.data(), S.size());
    FByteCursor += S.size();
    *FEndCursor++ = StoredSize();
    FCount.store(FCount.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }
  void AppendAfterGrowing(std::string_view S);
  void AddBlock(std::vector<TPageBlock>& To);
  // The bytes stored so far.
  std::uint64_t StoredSize() const {
    return FSizeAtCursor + reinterpret_cast<std::uintptr_t>(FByteCursor);
  }
  // Points the byte cursor at the byte after the first Size (null past the blocks).
  void PointAtEnd(std::uint64_t Size);

  // Taken by readers and by the writer when it changes the two vectors below (not for
  // filling blocks it already has, which readers do not look at beyond the count).
  mutable std::mutex FMutex;
  // All lines as one byte stream cut into blocks of BlockSize; line I spans
  // [end of line I - 1, end of line I) of it. The ends are in FEnds, EndsPerBlock a block.
  std::vector<TPageBlock> FBytes;
  std::vector<TPageBlock> FEnds;
  std::atomic<std::size_t> FCount{0};  // published by the writer after the line is stored
  // The writer's, kept few, since a flood of short lines updates them once a line: where
  // the next bytes and the next end go, and where their room ends. The byte room is never
  // used up by the quick append, so its cursor stays inside a block; the end room stops at
  // the most lines a list holds. The bytes stored so far are FSizeAtCursor plus the byte
  // cursor's address, null or not (modulo 2^64).
  std::uint64_t FSizeAtCursor = 0;
  char* FByteCursor = nullptr;
  char* FByteLimit = nullptr;
  std::uint64_t* FEndCursor = nullptr;
  std::uint64_t* FEndLimit = nullptr;
};

}  // namespace marlovent
