// TLineDeliveryModel: the reference for how the runner cuts a child's output into lines and
// hands them on, written to be obviously right rather than fast (one byte at a time), so
// that a fuzz target can hold the real splitter against it for any bytes in any chunking.
//
// The rules: a chunk is what one read of the output pipe returned (never empty). NUL bytes
// are dropped. LF, CR, or CR LF end a line; the look-ahead after a CR sees only the current
// chunk, so a CR that ends a chunk ends its line and an LF that starts the next chunk ends
// another, empty line. Each complete line is appended to Lines and then delivered as an
// entire line. After each chunk, a non-empty unfinished line is delivered, the whole text
// so far, as the beginning of a line. At the end of the output a non-empty unfinished line
// is appended to Lines and delivered as an entire line.
//
// Each delivery records how many lines Lines held when it was made, which pins the order
// of appending and delivering. Owned and used by one thread.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace marlovent::fuzz {

enum class TDeliveryType { EntireLine, BeginningOfLine };

struct TDelivery {
  std::string Text;
  TDeliveryType Type = TDeliveryType::EntireLine;
  std::size_t LinesKept = 0;  // the size of Lines when this delivery was made
  bool operator==(const TDelivery&) const = default;
};

inline std::ostream& operator<<(std::ostream& Out, const TDelivery& Delivery) {
  return Out << (Delivery.Type == TDeliveryType::EntireLine ? "Entire(" : "Beginning(") << '"'
             << Delivery.Text << "\", " << Delivery.LinesKept << ')';
}

class TLineDeliveryModel {
 public:
  void Feed(std::string_view Chunk) {
    if (Chunk.empty()) return;  // no read returns nothing
    for (std::size_t I = 0; I < Chunk.size(); ++I) {
      const char C = Chunk[I];
      if (C == '\0') continue;
      if (C == '\r' && I + 1 < Chunk.size() && Chunk[I + 1] == '\n') ++I;
      if (C == '\r' || C == '\n') {
        EndLine();
      } else {
        FCurrent.push_back(C);
      }
    }
    if (!FCurrent.empty()) Deliver(TDeliveryType::BeginningOfLine);
  }

  void Finish() {
    if (!FCurrent.empty()) EndLine();
  }

  const std::vector<std::string>& Lines() const { return FLines; }
  const std::vector<TDelivery>& Deliveries() const { return FDeliveries; }

 private:
  void EndLine() {
    FLines.push_back(FCurrent);
    Deliver(TDeliveryType::EntireLine);
    FCurrent.clear();
  }

  void Deliver(TDeliveryType Type) { FDeliveries.push_back({FCurrent, Type, FLines.size()}); }

  std::string FCurrent;
  std::vector<std::string> FLines;
  std::vector<TDelivery> FDeliveries;
};

}  // namespace marlovent::fuzz
