// Fuzz target: reading the encoder's progress (the release-time marker and the stock status
// line).
//
// Any bytes: no fault; a marker scan without a pair has no time, and a text without the
// opening marker has no pair; a stock time is never negative; the reader follows its rule
// line by line (marker pairs decide once one has been seen). Built lines: a marker pair or
// a "time=" field holding a known value, with filler around it, reads back that value,
// rounded half to even and saturated at the ends of the 32-bit range, through the free
// functions and through the reader.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "convert/Progress.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

namespace marlovent::fuzz {
namespace {

constexpr std::string_view Opening = "ffmpeg_release_time=";
constexpr std::string_view Closing = "=ffmpeg_release_time";
constexpr std::int64_t MaxWhole = 999'999'999'999;  // past the 32-bit range, within 12 digits

struct TBuiltLine {
  std::string Text;
  std::int32_t Seconds = 0;
};

void CheckAnyLine(std::string_view Line) {
  const TMarkerScan Scan = ScanMarker(Line);
  if (!Scan.PairFound) Require(!Scan.Seconds, "no marker pair, no time");
  if (Line.find(Opening) == std::string_view::npos)
    Require(!Scan.PairFound, "no opening marker, no pair");
  const auto Stock = StockTime(Line);
  if (Stock) Require(*Stock >= 0, "a stock time is never negative");
}

void CheckReaderRule(std::string_view Bytes) {
  TProgressReader Reader;
  bool MarkersSeen = false;
  while (!Bytes.empty()) {
    const std::size_t End = std::min(Bytes.find('\n'), Bytes.size());
    const std::string_view Line = Bytes.substr(0, End);
    Bytes.remove_prefix(std::min(End + 1, Bytes.size()));
    CheckAnyLine(Line);
    const TMarkerScan Scan = ScanMarker(Line);
    MarkersSeen = MarkersSeen || Scan.PairFound;
    const auto Expected = Scan.PairFound ? Scan.Seconds
                          : MarkersSeen  ? std::nullopt
                                         : StockTime(Line);
    Require(Reader.Read(Line) == Expected, "the reader counts only marker pairs once it saw one");
  }
}

std::string Blanks(FuzzedDataProvider& Provider) {
  std::string Text(Provider.ConsumeIntegralInRange(0, 2), ' ');
  for (char& C : Text) C = Provider.ConsumeBool() ? ' ' : '\t';
  return Text;
}

// Filler without '_' cannot hold either marker.
TBuiltLine MarkerLine(FuzzedDataProvider& Provider) {
  const std::string Before = Filler(Provider, '_');
  const char Sign = "\0+-"[Provider.ConsumeIntegralInRange(0, 2)];
  const std::int64_t Whole = Provider.ConsumeIntegralInRange<std::int64_t>(0, MaxWhole);
  const bool Point = Provider.ConsumeBool();
  const std::string Fraction = Point ? Digits(Provider, 3) : "";
  std::string Number = Blanks(Provider);
  if (Sign != '\0') Number += Sign;
  Number += std::to_string(Whole) + (Point ? "." + Fraction : "") + Blanks(Provider);
  const std::string After = Provider.ConsumeRandomLengthString(40);
  return {Before + std::string(Opening) + Number + std::string(Closing) + After,
          RoundedHalfEven(Sign == '-', Whole, Fraction)};
}

std::string TwoDigits(std::int64_t Value) {
  return (Value < 10 ? "0" : "") + std::to_string(Value);
}

// Filler without '=' holds no "time=" field and no marker; the field is set off by a blank,
// and so is the filler behind it, which therefore cannot lengthen the fraction.
TBuiltLine StockLine(FuzzedDataProvider& Provider) {
  const std::string Before = Filler(Provider, '=');
  const std::int64_t Hours = Provider.ConsumeIntegralInRange<std::int64_t>(0, MaxWhole);
  const std::int64_t Minutes = Provider.ConsumeIntegralInRange(0, 59);
  const std::int64_t Seconds = Provider.ConsumeIntegralInRange(0, 59);
  const bool Point = Provider.ConsumeBool();
  const std::string Fraction = Point ? Digits(Provider, 3) : "";
  const std::string Clock = TwoDigits(Hours) + ":" + TwoDigits(Minutes) + ":" + TwoDigits(Seconds) +
                            (Point ? "." + Fraction : "");
  const std::string After = Filler(Provider, '=');
  return {Before + " time=" + Clock + " " + After,
          RoundedHalfEven(false, Hours * 3600 + Minutes * 60 + Seconds, Fraction)};
}

void CheckBuiltLines(FuzzedDataProvider& Provider) {
  const TBuiltLine Marker = MarkerLine(Provider);
  const TBuiltLine Stock = StockLine(Provider);
  const TMarkerScan Scan = ScanMarker(Marker.Text);
  Require(Scan.PairFound && Scan.Seconds == Marker.Seconds, "a marker line reads back its time");
  Require(StockTime(Stock.Text) == Stock.Seconds, "a status line reads back its time");

  TProgressReader Reader;
  Require(Reader.Read(Stock.Text) == Stock.Seconds, "the reader takes a status line first");
  Require(Reader.Read(Marker.Text) == Marker.Seconds, "the reader takes a marker line");
  Require(!Reader.Read(Stock.Text), "after a marker pair the reader leaves status lines alone");
  Reader.Reset();
  Require(Reader.Read(Stock.Text) == Stock.Seconds, "a reset reader takes status lines again");
}

}  // namespace
}  // namespace marlovent::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  marlovent::fuzz::CheckReaderRule(std::string_view(reinterpret_cast<const char*>(Data), Size));
  FuzzedDataProvider Provider(Data, Size);
  marlovent::fuzz::CheckBuiltLines(Provider);
  return 0;
}
