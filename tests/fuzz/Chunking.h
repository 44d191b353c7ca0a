// How the line-splitter fuzz target turns the fuzzer's bytes into the chunks of a child's
// output: the first byte says how many chunk sizes follow (its value modulo 16), each of
// those bytes gives a size from 1 to 256, and the rest is the output, cut into chunks of
// those sizes in turn (one chunk when no size is given). No chunk is empty, as no read
// returns nothing. Pure function; any thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace marlovent::fuzz {

inline std::vector<std::string> CutIntoChunks(std::string_view Bytes) {
  if (Bytes.empty()) return {};
  const std::size_t SizeCount = std::min<std::size_t>(Bytes[0] & 0x0f, Bytes.size() - 1);
  std::vector<std::size_t> Sizes;
  for (std::size_t I = 1; I <= SizeCount; ++I)
    Sizes.push_back(static_cast<unsigned char>(Bytes[I]) + std::size_t{1});
  std::string_view Output = Bytes.substr(1 + SizeCount);
  std::vector<std::string> Chunks;
  for (std::size_t Next = 0; !Output.empty(); ++Next) {
    const std::size_t Size = Sizes.empty() ? Output.size() : Sizes[Next % Sizes.size()];
    Chunks.emplace_back(Output.substr(0, Size));
    Output.remove_prefix(std::min(Size, Output.size()));
  }
  return Chunks;
}

}  // namespace marlovent::fuzz
