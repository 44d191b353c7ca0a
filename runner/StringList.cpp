/*
 * Reads and grows the list's two block vectors. Readers lock FMutex and copy lines out by their
 * end offsets, across block boundaries where needed. The slow append adds any blocks under the
 * lock, copies the bytes and the end, and publishes the count. It then re-aims the cursors that
 * the inline quick append uses. Clear trims the blocks under the lock and frees the rest after it.
 */
#include "runner/StringList.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace marlovent {

std::uint64_t TStringList::EndOf(std::size_t I) const {
  return reinterpret_cast<const std::uint64_t*>(FEnds[I / EndsPerBlock].Data())[I % EndsPerBlock];
}

void TStringList::CopyOut(std::uint64_t Begin, std::uint64_t End, std::string& To) const {
  while (Begin < End) {
    const std::size_t InBlock = Begin % BlockSize;
    // Each pass stops at its block's end: Begin 2097150 and End 2097160 append 2 bytes from block
    // 0, then 8 from block 1.
    const std::size_t Length = std::min<std::uint64_t>(End - Begin, BlockSize - InBlock);
    To.append(FBytes[Begin / BlockSize].Data() + InBlock, Length);
    Begin += Length;
  }
}

std::string TStringList::Line(std::size_t I) const {
  std::string Copy;
  Copy.reserve(EndOf(I) - BeginOf(I));
  CopyOut(BeginOf(I), EndOf(I), Copy);
  return Copy;
}

std::string TStringList::operator[](int Index) const {
  const std::lock_guard Lock(FMutex);
  if (Index < 0 || static_cast<std::size_t>(Index) >= FCount.load(std::memory_order_acquire))
    throw std::out_of_range("TStringList index " + std::to_string(Index) + " out of range");
  return Line(static_cast<std::size_t>(Index));
}

std::string TStringList::Text() const {
  const std::lock_guard Lock(FMutex);
  const std::size_t Count = FCount.load(std::memory_order_acquire);
  std::string Joined;
  // The last end offset is the total byte count; each line adds two bytes for its separator.
  Joined.reserve(Count == 0 ? 0 : EndOf(Count - 1) + 2 * Count);
  for (std::size_t I = 0; I < Count; ++I) {
    CopyOut(BeginOf(I), EndOf(I), Joined);
    Joined += "\r\n";
  }
  return Joined;
}

std::vector<std::string> TStringList::Snapshot() const {
  const std::lock_guard Lock(FMutex);
  const std::size_t Count = FCount.load(std::memory_order_acquire);
  std::vector<std::string> Copy;
  Copy.reserve(Count);
  for (std::size_t I = 0; I < Count; ++I) Copy.push_back(Line(I));
  return Copy;
}

void TStringList::AddBlock(std::vector<TPageBlock>& To) {
  TPageBlock Block(BlockSize);  // allocated outside the lock
  const std::lock_guard Lock(FMutex);
  // Readers index the vectors under this same lock, so a reallocating push_back never moves them
  // mid-read.
  To.push_back(std::move(Block));
}

void TStringList::PointAtEnd(std::uint64_t Size) {
  const std::size_t Block = Size / BlockSize;
  const std::size_t InBlock = Size % BlockSize;
  // At a boundary past the last block (Size 2097152 with one block) both pointers are null, so the
  // quick room is zero and the next Append grows.
  FByteCursor = Block < FBytes.size() ? FBytes[Block].Data() + InBlock : nullptr;
  FByteLimit = Block < FBytes.size() ? FBytes[Block].Data() + BlockSize : nullptr;
  // Chosen so that StoredSize, adding the cursor's address back, yields Size again.
  FSizeAtCursor = Size - reinterpret_cast<std::uintptr_t>(FByteCursor);
}

void TStringList::AppendAfterGrowing(std::string_view S) {
  const std::size_t Index = FCount.load(std::memory_order_relaxed);
  constexpr auto MaxLines = static_cast<std::size_t>(std::numeric_limits<int>::max());
  if (Index >= MaxLines) throw std::length_error("TStringList is full");
  if (FEndCursor == FEndLimit) {
    const std::size_t EndBlock = Index / EndsPerBlock;
    if (EndBlock == FEnds.size()) AddBlock(FEnds);
    FEndCursor = reinterpret_cast<std::uint64_t*>(FEnds[EndBlock].Data());
    // The end room stops at MaxLines, so the quick append can never publish more than INT_MAX
    // lines.
    FEndLimit = FEndCursor + std::min(EndsPerBlock, MaxLines - Index);
  }
  std::uint64_t Size = StoredSize();
  // Every block before the first byte, so that a failed allocation leaves the list as it was.
  while (FBytes.size() * BlockSize < Size + S.size()) AddBlock(FBytes);
  while (!S.empty()) {
    const std::size_t InBlock = Size % BlockSize;
    const std::size_t Length = std::min(S.size(), BlockSize - InBlock);
    std::memcpy(FBytes[Size / BlockSize].Data() + InBlock, S.data(), Length);
    Size += Length;
    S.remove_prefix(Length);
  }
  *FEndCursor++ = Size;
  FCount.store(Index + 1, std::memory_order_release);
  // The copied bytes may have ended in a later block, so the quick-append cursor is re-aimed
  // there.
  PointAtEnd(Size);
}

void TStringList::Clear() {
  std::vector<TPageBlock> Unused;
  const auto KeepFirst = [&Unused](std::vector<TPageBlock>& Blocks, std::size_t Keep) {
    while (Blocks.size() > Keep) {
      Unused.push_back(std::move(Blocks.back()));
      Blocks.pop_back();
    }
  };
  {
    const std::lock_guard Lock(FMutex);
    const std::size_t Count = FCount.load(std::memory_order_relaxed);
    // Keeps the blocks the stored bytes touched: 5,000,000 bytes round up to 3 blocks, and the
    // fourth onward go.
    KeepFirst(FBytes, (StoredSize() + BlockSize - 1) / BlockSize);
    KeepFirst(FEnds, (Count + EndsPerBlock - 1) / EndsPerBlock);
    FCount.store(0, std::memory_order_release);
  }
  // The null end cursors send the next Append through AppendAfterGrowing, which re-aims them at
  // FEnds[0].
  PointAtEnd(0);
  FEndCursor = nullptr;
  FEndLimit = nullptr;
  // The unused blocks go back to the system outside the lock.
}

}  // namespace marlovent
