// CopyShort: memcpy for the short pieces of a flood of lines (a line's bytes, typically
// tens of them), done in place with a few overlapping 16-byte loads and stores instead of
// a call into the C library, whose entry and size dispatch cost as much as the copy
// itself (measured: a tenth of the runner's time on 40-byte lines). Other lengths go to
// memcpy. Reads and writes only the Count bytes at each end; source and destination must
// not overlap. Any thread.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace marlovent {

#if defined(__SSE2__)
namespace short_copy_detail {

// Count bytes, 16 <= Count <= 64: whole 16-byte pieces from both ends, which overlap
// in the middle; all loaded before any is stored.
inline void CopySixteensFromBothEnds(char* To, const char* From, std::size_t Count) {
  __m128i Head[2];
  __m128i Tail[2];
  const std::size_t Pieces = Count > 32 ? 2 : 1;
  for (std::size_t I = 0; I < Pieces; ++I) {
    Head[I] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(From + 16 * I));
    Tail[I] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(From + Count - 16 * (I + 1)));
  }
  for (std::size_t I = 0; I < Pieces; ++I) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(To + 16 * I), Head[I]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(To + Count - 16 * (I + 1)), Tail[I]);
  }
}

}  // namespace short_copy_detail
#endif

inline void CopyShort(char* To, const char* From, std::size_t Count) {
#if defined(__SSE2__)
  if (Count >= 16 && Count <= 64) {
    short_copy_detail::CopySixteensFromBothEnds(To, From, Count);
    return;
  }
#endif
  std::memcpy(To, From, Count);
}

}  // namespace marlovent
