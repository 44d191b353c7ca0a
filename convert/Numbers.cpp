/*
 * Strict decimal parsing and clamped conversion from double to 32-bit integers. ParseDecimal
 * accepts a trimmed text only when all of it forms one finite number. RoundHalfEven and Truncate
 * both go through Saturated, so values out of range clamp instead of overflowing the cast.
 */
#include "convert/Numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace marlovent {
namespace {

std::string_view Trimmed(std::string_view Text) {
  // Only blanks and tabs are trimmed; a line end stays and makes the parse fail.
  const auto IsBlank = [](char C) { return C == ' ' || C == '\t'; };
  while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);
  return Text;
}

std::int32_t Saturated(double Whole) {
  constexpr double Low = std::numeric_limits<std::int32_t>::min();
  constexpr double High = std::numeric_limits<std::int32_t>::max();
  // Clamping before the cast: 3e9 gives 2147483647 and -3e9 gives -2147483648.
  if (Whole <= Low) return std::numeric_limits<std::int32_t>::min();
  if (Whole >= High) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(Whole);
}

}  // namespace

std::optional<double> ParseDecimal(std::string_view Text) {
  Text = Trimmed(Text);
  // from_chars does not take a leading "+", so it is removed here and "+5" parses as 5.
  if (!Text.empty() && Text.front() == '+') {
    Text.remove_prefix(1);
    // from_chars would take the "-5" of "+-5".
    if (!Text.empty() && Text.front() == '-') return std::nullopt;
  }
  if (Text.empty()) return std::nullopt;
  double Value = 0;
  const char* const End = Text.data() + Text.size();
  const auto [Stop, Error] = std::from_chars(Text.data(), End, Value);
  // Trailing text fails the parse ("12abc"), as do an out-of-range "1e999" and the "inf" or "nan"
  // that from_chars would accept.
  if (Error != std::errc() || Stop != End || !std::isfinite(Value)) return std::nullopt;
  return Value;
}

// RoundHalfEven(2.5) is 2 and RoundHalfEven(3.5) is 4, as long as the rounding mode has not been
// changed.
std::int32_t RoundHalfEven(double Value) {
  // The default rounding mode rounds to nearest, ties to even.
  return Saturated(std::nearbyint(Value));
}

std::int32_t Truncate(double Value) {
  return Saturated(std::trunc(Value));
}

}  // namespace marlovent
