// Pieces of text the fuzz targets build their lines from: filler taken from the fuzzer's
// bytes, cleared of one character so that it cannot hold the thing a line is built around,
// and the reference rounding of a written decimal. Pure functions; any thread.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace marlovent::fuzz {

// Up to MaxLength of the fuzzer's bytes, with every Banned character turned into '-'.
inline std::string Filler(FuzzedDataProvider& Provider, char Banned, std::size_t MaxLength = 40) {
  std::string Text = Provider.ConsumeRandomLengthString(MaxLength);
  std::replace(Text.begin(), Text.end(), Banned, '-');
  return Text;
}

// Between 0 and MaxDigits decimal digits.
inline std::string Digits(FuzzedDataProvider& Provider, std::size_t MaxDigits) {
  std::string Text(Provider.ConsumeIntegralInRange<std::size_t>(0, MaxDigits), '0');
  for (char& C : Text) C = static_cast<char>('0' + Provider.ConsumeIntegralInRange(0, 9));
  return Text;
}

inline std::int32_t Saturated(std::int64_t Value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      Value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The value written as [-]Whole.Fraction, rounded to a whole number half to even, then
// saturated to 32 bits; worked out on the digits, without floating point. Whole stays far
// below 2^62.
inline std::int32_t RoundedHalfEven(bool Negative, std::int64_t Whole,
                                    const std::string& Fraction) {
  const std::string Rest = Fraction.empty() ? "" : Fraction.substr(1);
  const int First = Fraction.empty() ? 0 : Fraction[0] - '0';
  const bool RestZero = Rest.find_first_not_of('0') == std::string::npos;
  const bool Up = First > 5 || (First == 5 && (!RestZero || Whole % 2 == 1));
  const std::int64_t Magnitude = Whole + (Up ? 1 : 0);
  return Saturated(Negative ? -Magnitude : Magnitude);
}

}  // namespace marlovent::fuzz
