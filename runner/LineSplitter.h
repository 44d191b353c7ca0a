// TLineSplitter: cuts a child's output, read by read, into lines and hands them on with
// the runner's delivery rules. It knows nothing of processes or pipes: its owner feeds it
// the bytes of each read and tells it when the output has ended, and a sink takes what it
// produces, so it can be driven by a test or a fuzzer as well as by the runner's worker.
// The sink is a template parameter (see LineSink below) so that its calls, one group per
// line, cost no more than the work they do.
//
// Contract, for the bytes given to one Feed call (one read):
//  - NUL bytes are dropped. Every other byte except LF and CR, including 128 to 255, goes
//    unchanged into the current line.
//  - LF ends a line. CR ends a line; when the next byte of the same Feed is LF, that LF
//    belongs to the CR. The look-ahead never crosses Feed calls: CR at the end of one Feed
//    and LF at the start of the next are two line ends, the second one of an empty line.
//  - At each line end the sink gets, in this order: LineEnded(); AddLine(line);
//    Deliver(line, otEntireLine). The line may be empty. It is then forgotten.
//  - After the bytes, when an unfinished line is left (from its first byte, including what
//    earlier Feeds brought), the sink gets Deliver(that text, otBeginningOfLine). It is
//    not added; it stays as the start of the next Feed's first line.
//  - Stopping() is asked before each stretch of ordinary bytes and after each line end
//    (and so before the first byte); once it answers true, the rest of this Feed's bytes
//    are dropped unsplit, and the unfinished line is delivered as above.
//  - Feed with no bytes does nothing.
// Finish (the end of the output): when an unfinished line is left, the sink gets
// AddLine(text) and Deliver(text, otEntireLine), without LineEnded (it is no line end in
// the output). The splitter is then empty and may be fed again.
//
// Ownership and threads: the splitter keeps a reference to its sink, which must outlive
// it, and the text of the unfinished line. One thread at a time calls Feed and Finish;
// the sink is called on that thread, with text valid only for the call, and must not call
// back into the same splitter. An exception from the sink leaves Feed or Finish at once;
// the line being handed on stays the unfinished line.
#pragma once

#include <concepts>
#include <cstddef>
#include <string>

#include "runner/CommandRunner.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace marlovent {

template <class T>
concept LineSink = requires(T& Sink, const T& ConstSink, const std::string& Text,
                            TOutputType Type) {
  // True when the rest of a read is to be dropped (a stop was asked for).
  { ConstSink.Stopping() } -> std::convertible_to<bool>;
  // A line end in the output; comes just before AddLine of that line.
  Sink.LineEnded();
  // A complete line, to be kept; comes just before its Deliver.
  Sink.AddLine(Text);
  Sink.Deliver(Text, Type);
};

namespace line_splitter_detail {

inline bool IsSpecial(char C) {
  return C == '\0' || C == '\n' || C == '\r';
}

// The first NUL, LF or CR in [P, End), or End.
inline const char* FindSpecial(const char* P, const char* End) {
#if defined(__SSE2__)
  const __m128i Nul = _mm_setzero_si128();
  const __m128i Lf = _mm_set1_epi8('\n');
  const __m128i Cr = _mm_set1_epi8('\r');
  const auto Hits = [&](const char* At) {
    const __m128i Chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(At));
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(Chunk, Nul),
                     _mm_or_si128(_mm_cmpeq_epi8(Chunk, Lf), _mm_cmpeq_epi8(Chunk, Cr)))));
  };
  // 32 bytes a step: most output lines are longer than 16 bytes.
  for (; End - P >= 32; P += 32) {
    const unsigned Mask = Hits(P) | Hits(P + 16) << 16;
    if (Mask != 0) return P + __builtin_ctz(Mask);
  }
  if (End - P >= 16) {
    if (const unsigned Mask = Hits(P); Mask != 0) return P + __builtin_ctz(Mask);
    P += 16;
  }
#endif
  while (P < End && !IsSpecial(*P)) ++P;
  return P;
}

}  // namespace line_splitter_detail

template <LineSink TSink>
class TLineSplitter {
 public:
  explicit TLineSplitter(TSink& Sink) : FSink(Sink) {}

  void Feed(const char* Data, std::size_t Count);
  void Finish();
  // The unfinished line carried over to the next Feed.
  const std::string& Unfinished() const { return FCurrent; }

 private:
  void EndLine();

  TSink& FSink;
  std::string FCurrent;
};

template <LineSink TSink>
void TLineSplitter<TSink>::Feed(const char* Data, std::size_t Count) {
  if (Count == 0) return;
  const char* P = Data;
  const char* const End = Data + Count;
  while (P < End && !FSink.Stopping()) {
    const char* Special = line_splitter_detail::FindSpecial(P, End);
    FCurrent.append(P, Special);
    if (Special == End) break;
    P = Special + 1;
    if (*Special == '\0') continue;
    if (*Special == '\r' && P < End && *P == '\n') ++P;
    EndLine();
  }
  if (!FCurrent.empty()) FSink.Deliver(FCurrent, TOutputType::otBeginningOfLine);
}

template <LineSink TSink>
void TLineSplitter<TSink>::EndLine() {
  FSink.LineEnded();
  FSink.AddLine(FCurrent);
  FSink.Deliver(FCurrent, TOutputType::otEntireLine);
  FCurrent.clear();
}

template <LineSink TSink>
void TLineSplitter<TSink>::Finish() {
  if (FCurrent.empty()) return;
  FSink.AddLine(FCurrent);
  FSink.Deliver(FCurrent, TOutputType::otEntireLine);
  FCurrent.clear();
}

}  // namespace marlovent
