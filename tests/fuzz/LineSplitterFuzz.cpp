// Fuzz target: the runner's line splitter against the reference model of line delivery.
//
// The fuzzer's bytes become a child's output cut into reads (Chunking.h); the splitter and
// TLineDeliveryModel are fed the same chunks and must keep the same Lines and make the same
// deliveries, in the same order relative to the appending of lines.
//
// RunSplitter below is the one place that knows the splitter's interface.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runner/CommandRunner.h"
#include "runner/LineSplitter.h"
#include "runner/StringList.h"
#include "tests/fuzz/Chunking.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/LineDeliveryModel.h"

namespace marlovent::fuzz {
namespace {

struct TSplitRecord {
  std::vector<std::string> Lines;
  std::vector<TDelivery> Deliveries;
};

TDeliveryType TypeOf(TOutputType Type) {
  return Type == TOutputType::otEntireLine ? TDeliveryType::EntireLine
                                           : TDeliveryType::BeginningOfLine;
}

// Feeds Chunks to the splitter as successive reads and then ends the output, recording
// each line it keeps and each delivery with the number of lines kept at that moment.
// The runner's own line list keeps the lines, as in a run.
struct TRecordingSink {
  TStringList& Lines;
  std::vector<TDelivery>& Deliveries;
  bool Stopping() const { return false; }
  bool WantsDeliveries() const { return true; }
  void LineEnded() {}
  void AddLine(std::string_view Line) { Lines.Append(Line); }
  void Deliver(const std::string& Text, TOutputType Type) {
    Deliveries.push_back({Text, TypeOf(Type), static_cast<std::size_t>(Lines.Count())});
  }
};

TSplitRecord RunSplitter(const std::vector<std::string>& Chunks) {
  static TStringList Lines;  // reused, as a runner reuses its list from run to run
  Lines.Clear();
  TSplitRecord Record;
  TRecordingSink Sink{Lines, Record.Deliveries};
  TLineSplitter Splitter(Sink);
  for (const auto& Chunk : Chunks) Splitter.Feed(Chunk.data(), Chunk.size());
  Splitter.Finish();
  Record.Lines = Lines.Snapshot();
  return Record;
}

void CheckAgainstModel(std::string_view Bytes) {
  const std::vector<std::string> Chunks = CutIntoChunks(Bytes);
  TLineDeliveryModel Model;
  for (const auto& Chunk : Chunks) Model.Feed(Chunk);
  Model.Finish();
  const TSplitRecord Record = RunSplitter(Chunks);
  Require(Record.Lines == Model.Lines(), "the splitter keeps the model's Lines");
  Require(Record.Deliveries == Model.Deliveries(), "the splitter makes the model's deliveries");
}

}  // namespace
}  // namespace marlovent::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  marlovent::fuzz::CheckAgainstModel(std::string_view(reinterpret_cast<const char*>(Data), Size));
  return 0;
}
