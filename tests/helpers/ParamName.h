// ParamName: the name of one row of a parameterised test table, the same from build to
// build: the row's number, then the letters and digits of a text that says what the row
// holds, runs of anything else turned into one "_". Any thread.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>

namespace marlovent::testing {

inline std::string ParamName(std::size_t Index, const std::string& Text) {
  constexpr std::size_t MaxLength = 40;
  std::string Name = std::to_string(Index);
  bool Gap = true;
  for (const unsigned char Letter : Text) {
    if (Name.size() >= MaxLength) break;
    if (!std::isalnum(Letter)) {
      Gap = true;
      continue;
    }
    if (Gap) Name += '_';
    Name += static_cast<char>(Letter);
    Gap = false;
  }
  return Name;
}

}  // namespace marlovent::testing
