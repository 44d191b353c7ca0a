// Fuzz target: reading the player's length answer ("ID_LENGTH=" in any letter case).
//
// Any bytes: the answer is found where a plain search of the text in lower case finds it,
// and the length read there is what a reference reading of the window behind it gives
// (digits and points up to a line end within 20 characters; none, or a lone point, is 0;
// two points are no number and throw EConvertError, the only exception allowed; otherwise
// the whole part, saturated); LengthIn gives that length when it is one second or more and
// else nothing, and never throws. Built lines: an answer holding a known length, in any
// letter case, after filler and ended by any line end, reads back that length.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "convert/DurationProbe.h"
#include "convert/Numbers.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

namespace marlovent::fuzz {
namespace {

constexpr std::string_view Answer = "id_length=";
constexpr std::size_t Window = 20;
constexpr std::int64_t MaxWhole = 999'999'999'999;
constexpr const char* LineEnds[] = {"\n", "\r\n", "\r", ""};
constexpr std::size_t MaxFiller = 40;

char Lower(char C) {
  return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

std::optional<std::size_t> ReferenceFind(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(), Lower);
  const std::size_t At = Text.find(Answer);
  if (At == std::string::npos) return std::nullopt;
  return At;
}

// Nothing when the window makes no number.
std::optional<std::int32_t> ReferenceLength(const std::string& Output, std::size_t At) {
  const std::size_t From = At + Answer.size();
  const std::size_t To = std::min(Output.size(), From + Window);
  std::int64_t Whole = 0;
  int Points = 0;
  for (std::size_t I = From; I < To && Output[I] != '\r' && Output[I] != '\n'; ++I) {
    if (Output[I] == '.') ++Points;
    // Twenty digits at most: capped well below overflow, far past the 32-bit range.
    if (Points == 0 && Output[I] >= '0' && Output[I] <= '9')
      Whole = std::min<std::int64_t>(Whole * 10 + (Output[I] - '0'), std::int64_t{1} << 40);
  }
  if (Points > 1) return std::nullopt;
  return Saturated(Whole);
}

void CheckAnyOutput(const std::string& Output) {
  const auto At = FindLengthAnswer(Output);
  Require(At == ReferenceFind(Output), "the answer is the first \"id_length=\" in any case");
  const auto Expected = At ? ReferenceLength(Output, *At) : std::nullopt;
  Require(LengthIn(Output) == (Expected && *Expected > 0 ? Expected : std::nullopt),
          "LengthIn is the length of a second or more, else nothing");
  if (!At) return;
  std::optional<std::int32_t> Length;
  try {
    Length = LengthAt(Output, *At);
  } catch (const EConvertError&) {
    Require(!Expected, "only a window that makes no number throws");
    return;
  }
  Require(Expected && Length == Expected, "the length is the window's whole part");
}

std::string AnswerInAnyCase(FuzzedDataProvider& Provider) {
  std::string Text(Answer);
  for (char& C : Text)
    if (C >= 'a' && C <= 'z' && Provider.ConsumeBool()) C = static_cast<char>(C - 'a' + 'A');
  return Text;
}

// Filler without '=' cannot hold an answer; text behind a line end is not read, and
// without a line end the answer ends the output.
void CheckBuiltOutput(FuzzedDataProvider& Provider) {
  const std::string Before = Filler(Provider, '=');
  const std::string Head = AnswerInAnyCase(Provider);
  const std::int64_t Whole = Provider.ConsumeIntegralInRange<std::int64_t>(0, MaxWhole);
  const bool Point = Provider.ConsumeBool();
  const std::string Fraction = Point ? Digits(Provider, 3) : "";
  const std::string LineEnd = LineEnds[Provider.ConsumeIntegralInRange(0, 3)];
  const std::string Ending =
      LineEnd.empty() ? "" : LineEnd + Provider.ConsumeRandomLengthString(MaxFiller);
  const std::string Output =
      Before + Head + std::to_string(Whole) + (Point ? "." + Fraction : "") + Ending;
  const auto At = FindLengthAnswer(Output);
  Require(At == Before.size(), "the answer is found after the filler");
  Require(LengthAt(Output, *At) == Saturated(Whole), "the answer reads back its whole seconds");
  Require(LengthIn(Output) == (Whole > 0 ? std::optional(Saturated(Whole)) : std::nullopt),
          "LengthIn reads back whole seconds from one on");
}

}  // namespace
}  // namespace marlovent::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  marlovent::fuzz::CheckAnyOutput(std::string(reinterpret_cast<const char*>(Data), Size));
  FuzzedDataProvider Provider(Data, Size);
  marlovent::fuzz::CheckBuiltOutput(Provider);
  return 0;
}
