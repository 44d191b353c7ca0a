// What a fuzz target does when a property fails: it names the property and aborts, which
// libFuzzer reports as a finding and saves the input for. Any thread.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace marlovent::fuzz {

inline void Require(bool Holds, const char* Property) {
  if (Holds) return;
  std::fprintf(stderr, "property failed: %s\n", Property);
  std::abort();
}

}  // namespace marlovent::fuzz
