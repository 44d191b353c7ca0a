/*
 * Builds the command lines of the two duration tools and reads whole seconds out of their
 * collected text. LengthIn finds the first key with FindLengthAnswer, reads the number behind it
 * with LengthAt, and turns a failed parse, zero or a negative result into no length. The key must
 * be given in lower case, because only the output's letters are folded.
 */
#include "convert/DurationProbe.h"

#include <string_view>

#include "convert/Numbers.h"
#include "platform/CommandLine.h"

namespace marlovent {
namespace {

// How many characters after the key are examined; digits beyond them are lost.
constexpr std::size_t AnswerWindow = 20;

char Lower(char C) {
  // ASCII only and independent of locale; the key is compared unchanged.
  return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

}  // namespace

std::string ProbeCommandLine(const std::string& PlayerPath, const std::string& FileName) {
  // "2>&1 |grep ID_LENGTH" reach the player as three more arguments: no shell takes part,
  // and the probe does its own filtering.
  return platform::QuoteAlways(PlayerPath) + " -msglevel identify=6 -vo none -ao none " +
         platform::QuoteAlways(FileName) + " 2>&1 |grep ID_LENGTH";
}

std::string ProberCommandLine(const std::string& ProberPath, const std::string& FileName) {
  return platform::QuoteAlways(ProberPath) +
         " -v error -show_entries format=duration -of default=noprint_wrappers=1 " +
         platform::QuoteAlways(FileName);
}

std::optional<std::size_t> FindLengthAnswer(const std::string& Output, std::string_view Key) {
  if (Output.size() < Key.size()) return std::nullopt;
  for (std::size_t At = 0; At + Key.size() <= Output.size(); ++At) {
    std::size_t Matched = 0;
    while (Matched < Key.size() && Lower(Output[At + Matched]) == Key[Matched]) ++Matched;
    if (Matched == Key.size()) return At;
  }
  return std::nullopt;
}

std::int32_t LengthAt(const std::string& Output, std::size_t Position, std::string_view Key) {
  const std::string_view Window =
      std::string_view(Output).substr(Position + Key.size()).substr(0, AnswerWindow);
  std::string Number;
  for (const char C : Window) {
    if (C == '\r' || C == '\n') break;
    // Other characters are skipped, not stopped at: "1 2" reads as 12, "-5" as 5, and "N/A"
    // gathers nothing.
    if ((C >= '0' && C <= '9') || C == '.') Number += C;
  }
  if (Number.empty()) return 0;
  // A lone point reads as 0.
  if (Number == ".") return 0;
  // The whole gathered text is checked, so "1.2.3" fails here.
  if (!ParseDecimal(Number))
    throw EConvertError("'" + Number + "' is not a valid floating point value");
  // Cut on the digits: as a double, 4.999999999999999999 would already be 5.
  const std::string_view Whole = std::string_view(Number).substr(0, Number.find('.'));
  // For "123.45", Whole is "123" and the result is 123; for ".5", Whole is empty and the result is
  // 0.
  return Whole.empty() ? 0 : Truncate(*ParseDecimal(Whole));
}

std::optional<std::int32_t> LengthIn(const std::string& Output, std::string_view Key) {
  const std::optional<std::size_t> Found = FindLengthAnswer(Output, Key);
  if (!Found) return std::nullopt;
  std::int32_t Length = 0;
  try {
    Length = LengthAt(Output, *Found, Key);
  } catch (const EConvertError&) {
    return std::nullopt;
  }
  // Zero stands both for no number and for lengths under one second, so both give no length.
  if (Length <= 0) return std::nullopt;
  return Length;
}

}  // namespace marlovent
