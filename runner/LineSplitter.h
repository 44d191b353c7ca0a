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
//  - Stopping() is asked before the first byte and after each line end; once it answers
//    true, the rest of this Feed's bytes are dropped unsplit, and the unfinished line is
//    delivered as above.
//  - Feed with no bytes does nothing.
// Finish (the end of the output): when an unfinished line is left, the sink gets
// AddLine(text) and Deliver(text, otEntireLine), without LineEnded (it is no line end in
// the output). The splitter is then empty and may be fed again.
// Deliver is called only while the sink's WantsDeliveries() answers true; otherwise the
// splitter does not even make the text, which then costs nothing.
//
// Speed: a child may write hundreds of megabytes of short lines, so the splitter touches
// each line as little as it can. It finds the NUL, LF and CR bytes 64 at a time (one bit
// each), and a line that lies whole in one read is handed on as a view of the read's own
// bytes; only a line that began in an earlier read or holds a NUL is gathered in a string
// of the splitter's. The text Deliver gets is a std::string, since that is what a line
// handler takes; it is made once a line, and not at all when nobody wants it.
//
// Ownership and threads: the splitter keeps a reference to its sink, which must outlive
// it, and the text of the unfinished line. One thread at a time calls Feed and Finish;
// the sink is called on that thread, with text valid only for the call, and must not call
// back into the same splitter. An exception from the sink leaves Feed or Finish at once;
// the line being handed on stays the unfinished line.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runner/CommandRunner.h"
#include "runner/ShortCopy.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace marlovent {

template <class T>
concept LineSink = requires(T& Sink, const T& ConstSink, std::string_view Line,
                            const std::string& Text, TOutputType Type) {
  // True when the rest of a read is to be dropped (a stop was asked for).
  { ConstSink.Stopping() } -> std::convertible_to<bool>;
  // False when Deliver would do nothing with the text.
  { ConstSink.WantsDeliveries() } -> std::convertible_to<bool>;
  // A line end in the output; comes just before AddLine of that line.
  Sink.LineEnded();
  // A complete line, to be kept; comes just before its Deliver.
  Sink.AddLine(Line);
  Sink.Deliver(Text, Type);
};

namespace line_splitter_detail {

constexpr std::size_t Window = 64;

inline bool IsSpecial(char C) {
  return C == '\0' || C == '\n' || C == '\r';
}

// One bit for each NUL, LF or CR among the Count bytes at At (Count at most Window); bit I
// is the byte At[I].
inline std::uint64_t SpecialBits(const char* At, std::size_t Count) {
#if defined(__SSE2__)
  if (Count == Window) {
    const __m128i Nul = _mm_setzero_si128();
    const __m128i Lf = _mm_set1_epi8('\n');
    const __m128i Cr = _mm_set1_epi8('\r');
    const auto Hits = [&](std::size_t Offset) {
      const __m128i Chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(At + Offset));
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(
                 _mm_or_si128(_mm_cmpeq_epi8(Chunk, Nul),
                              _mm_or_si128(_mm_cmpeq_epi8(Chunk, Lf), _mm_cmpeq_epi8(Chunk, Cr))))))
             << Offset;
    };
    return Hits(0) | Hits(16) | Hits(32) | Hits(48);
  }
#endif
  std::uint64_t Bits = 0;
  for (std::size_t I = 0; I < Count; ++I)
    if (IsSpecial(At[I])) Bits |= std::uint64_t{1} << I;
  return Bits;
}

// Bits from Offset on; none when Offset is past the window.
inline std::uint64_t BitsFrom(std::uint64_t Bits, std::size_t Offset) {
  return Offset >= Window ? 0 : Bits & (~std::uint64_t{0} << Offset);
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
  // Ends the line whose text is FCurrent followed by [Begin, End). False once the rest of
  // the read is to be dropped. Inlined into Feed's loop: it runs once a line.
  [[gnu::always_inline]] bool EndLine(const char* Begin, const char* End);
  // AddLine and Deliver of a complete line gathered in a string.
  void HandOn(const std::string& Line);

  TSink& FSink;
  // The start of the current line when it did not begin in this read or held a NUL; its
  // text goes on in the read's bytes from the last special byte.
  std::string FCurrent;
  std::string FText;  // what Deliver gets for a line that lies whole in the read
};

template <LineSink TSink>
void TLineSplitter<TSink>::Feed(const char* Data, std::size_t Count) {
  using namespace line_splitter_detail;
  if (Count == 0) return;
  const char* const End = Data + Count;
  const char* P = Data;  // the current line's bytes in this read start here
  bool Stopped = FSink.Stopping();
  for (std::size_t At = 0; !Stopped && At < Count; At += Window) {
    const char* const Base = Data + At;
    // Bits below P belong to a CR LF pair whose LF opened this window.
    std::uint64_t Bits = BitsFrom(SpecialBits(Base, Count - At < Window ? Count - At : Window),
                                  P > Base ? static_cast<std::size_t>(P - Base) : 0);
    while (Bits != 0) {
      const char* const Special = Base + __builtin_ctzll(Bits);
      Bits &= Bits - 1;
      const char* const Begin = P;
      P = Special + 1;
      if (*Special == '\0') {
        FCurrent.append(Begin, Special);
        continue;
      }
      if (*Special == '\r' && P < End && *P == '\n') {
        ++P;
        Bits &= Bits - 1;  // the LF's own bit, when it is in this window
      }
      if (!EndLine(Begin, Special)) {
        Stopped = true;
        break;
      }
    }
  }
  if (!Stopped) FCurrent.append(P, End);
  if (!FCurrent.empty() && FSink.WantsDeliveries())
    FSink.Deliver(FCurrent, TOutputType::otBeginningOfLine);
}

template <LineSink TSink>
inline bool TLineSplitter<TSink>::EndLine(const char* Begin, const char* End) {
  FSink.LineEnded();
  if (FCurrent.empty()) {
    const std::string_view Line(Begin, static_cast<std::size_t>(End - Begin));
    try {
      FSink.AddLine(Line);
      if (FSink.WantsDeliveries()) {
        // Resized only when the length changes (often it does not), then filled in place.
        if (FText.size() != Line.size()) FText.resize(Line.size());
        CopyShort(FText.data(), Line.data(), Line.size());
        FSink.Deliver(FText, TOutputType::otEntireLine);
      }
    } catch (...) {
      FCurrent.assign(Line);  // stays the unfinished line
      throw;
    }
  } else {
    FCurrent.append(Begin, End);
    HandOn(FCurrent);
    FCurrent.clear();
  }
  return !FSink.Stopping();
}

template <LineSink TSink>
void TLineSplitter<TSink>::HandOn(const std::string& Line) {
  FSink.AddLine(Line);
  if (FSink.WantsDeliveries()) FSink.Deliver(Line, TOutputType::otEntireLine);
}

template <LineSink TSink>
void TLineSplitter<TSink>::Finish() {
  if (FCurrent.empty()) return;
  HandOn(FCurrent);
  FCurrent.clear();
}

}  // namespace marlovent
