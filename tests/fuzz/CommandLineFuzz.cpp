// Fuzz target: splitting a command line by the Windows rules, and quoting for it.
//
// The input is read twice: as one command line (split without fault, nothing made out of
// nothing, and joining what the split gave splits back the same; the whole input quoted
// splits back to itself), and as a list of made-up arguments, each of which quoting gives
// back, alone and all joined.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CommandLine.h"
#include "tests/fuzz/FuzzCheck.h"

namespace marlovent::fuzz {
namespace {

using platform::JoinCommandLine;
using platform::QuoteAlways;
using platform::QuoteArgument;
using platform::SplitCommandLine;

constexpr std::size_t MaxArguments = 16;
constexpr std::size_t MaxArgumentLength = 64;

void CheckQuotingGivesBack(const std::string& Argument) {
  const std::vector<std::string> Alone{Argument};
  Require(SplitCommandLine(QuoteArgument(Argument)) == Alone, "split(QuoteArgument(s)) == {s}");
  Require(SplitCommandLine(QuoteAlways(Argument)) == Alone, "split(QuoteAlways(s)) == {s}");
  const bool Plain = !Argument.empty() && Argument.find_first_of(" \t\"") == std::string::npos;
  if (Plain) Require(QuoteArgument(Argument) == Argument, "a plain argument is left as it is");
  if (Argument.find_first_of("\"\\") == std::string::npos)
    Require(QuoteAlways(Argument) == '"' + Argument + '"',
            "a text without quotes and backslashes is only put between quotes");
}

void CheckSplit(std::string_view Line) {
  const std::vector<std::string> Arguments = SplitCommandLine(Line);
  std::size_t Total = 0;
  for (const auto& Argument : Arguments) Total += Argument.size();
  Require(Total <= Line.size(), "the arguments hold no more characters than the line");
  Require(SplitCommandLine(JoinCommandLine(Arguments)) == Arguments,
          "joining what the split gave splits back the same");
  CheckQuotingGivesBack(std::string(Line));
}

void CheckMadeUpArguments(FuzzedDataProvider& Provider) {
  std::vector<std::string> Arguments;
  while (Provider.remaining_bytes() > 0 && Arguments.size() < MaxArguments) {
    Arguments.push_back(Provider.ConsumeRandomLengthString(MaxArgumentLength));
    CheckQuotingGivesBack(Arguments.back());
  }
  Require(SplitCommandLine(JoinCommandLine(Arguments)) == Arguments,
          "split(JoinCommandLine(arguments)) == arguments");
}

}  // namespace
}  // namespace marlovent::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  marlovent::fuzz::CheckSplit(std::string_view(reinterpret_cast<const char*>(Data), Size));
  FuzzedDataProvider Provider(Data, Size);
  marlovent::fuzz::CheckMadeUpArguments(Provider);
  return 0;
}
