/*
 * Checks TStringList on its own: lines come back in order with their exact bytes, including empty
 * ones, an embedded NUL and multibyte text, and lines of over a megabyte. A list refilled after
 * Clear holds only the new run. Snapshot taken on the test thread while a writer thread adds or
 * clears never shows a torn or mixed list. The concurrent tests pass Done through an atomic so the
 * reader loop stops once the writer has finished.
 */
#include "runner/StringList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace marlovent {
namespace {

TEST(StringList, KeepsLinesInOrderWithTheirBytes) {
  TStringList Lines;
  const std::vector<std::string> Added{"a", "", std::string("nul\0in", 6), "\xe4\xb8\xad", ""};
  for (const auto& Line : Added) Lines.Add(Line);
  EXPECT_EQ(Lines.Count(), 5);
  EXPECT_EQ(Lines.Snapshot(), Added);
  EXPECT_EQ(Lines[2], Added[2]);
  // Text puts CR LF after every line, the last one too: 1+2, 0+2, 6+2, 3+2 and 0+2 bytes give 20,
  // and the explicit length keeps the NUL.
  EXPECT_EQ(Lines.Text(), std::string("a\r\n\r\nnul\0in\r\n\xe4\xb8\xad\r\n\r\n", 20));
  // An index at Count or below zero throws instead of reading past the lines.
  EXPECT_THROW(Lines[5], std::out_of_range);
  EXPECT_THROW(Lines[-1], std::out_of_range);
  Lines.Clear();
  EXPECT_EQ(Lines.Count(), 0);
  EXPECT_EQ(Lines.Text(), "");
}

TEST(StringList, LinesAcrossAndLargerThanItsBlocksComeBackWhole) {
  TStringList Lines;
  std::vector<std::string> Added;
  for (int I = 0; I < 3; ++I) {
    // Each large line is 1 MiB plus 123 bytes per pass and is followed by 1000 short ones, so
    // index 1001 is the second large line.
    Added.push_back(std::string((1 << 20) + 123 * I, static_cast<char>('a' + I)));
    for (int J = 0; J < 1000; ++J) Added.push_back(std::to_string(J) + std::string(J % 97, 'x'));
  }
  for (const auto& Line : Added) Lines.Add(Line);
  EXPECT_EQ(Lines.Snapshot(), Added);
  EXPECT_EQ(Lines[1001], Added[1001]);
}

TEST(StringList, ReadersSeeAConsistentListWhileAWriterAdds) {
  TStringList Lines;
  std::atomic<bool> Done{false};
  std::thread Writer([&] {
    for (int I = 0; I < 20000; ++I) Lines.Add(std::to_string(I));
    Done = true;
  });
  int Faults = 0;
  while (!Done) {
    const auto Copy = Lines.Snapshot();
    for (std::size_t I = 0; I < Copy.size(); I += 997)
      if (Copy[I] != std::to_string(I)) ++Faults;
  }
  Writer.join();
  EXPECT_EQ(Faults, 0);
  EXPECT_EQ(Lines.Count(), 20000);
}

// Lines of the given generation: "G:I" for I below Count, each padded to a length that
// varies, so that lines cross the list's blocks.
std::string GenerationLine(int G, int I) {
  // For G 2 and I 3 this is "2:3" followed by (21 + 2) % 53 = 23 dots.
  return std::to_string(G) + ":" + std::to_string(I) + std::string((I * 7 + G) % 53, '.');
}

TEST(StringList, ClearedListRefillsItsKeptBlocksWithoutMixingRuns) {
  TStringList Lines;
  // More lines than one block of line ends holds, and bytes over several blocks; then a
  // smaller run and a larger one again in the blocks that Clear kept.
  for (const auto& [G, Count] : {std::pair{1, 300000}, std::pair{2, 1000}, std::pair{3, 280000}}) {
    Lines.Clear();
    for (int I = 0; I < Count; ++I) Lines.Add(GenerationLine(G, I));
    const auto Copy = Lines.Snapshot();
    ASSERT_EQ(Copy.size(), static_cast<std::size_t>(Count));
    for (int I = 0; I < Count; I += 997) ASSERT_EQ(Copy[I], GenerationLine(G, I));
    EXPECT_EQ(Lines[Count - 1], GenerationLine(G, Count - 1));
  }
}

TEST(StringList, ReadersNeverSeeLinesOfTwoRunsTogether) {
  TStringList Lines;
  std::atomic<bool> Done{false};
  std::thread Writer([&] {
    for (int G = 0; G < 6; ++G) {
      Lines.Clear();
      for (int I = 0; I < 40000; ++I) Lines.Add(GenerationLine(G, I));
    }
    Done = true;
  });
  int Faults = 0;
  while (!Done) {
    const auto Copy = Lines.Snapshot();
    // A snapshot taken between Clear and the first Add has no generation to check.
    if (Copy.empty()) continue;
    // stoi stops at the colon, so the first line names the generation the whole snapshot must
    // belong to.
    const int G = std::stoi(Copy[0]);
    for (std::size_t I = 0; I < Copy.size(); I += 499)
      if (Copy[I] != GenerationLine(G, static_cast<int>(I))) ++Faults;
    // The last line is checked as well, since sampling every 499th line can miss the end of the
    // list.
    if (Copy.back() != GenerationLine(G, static_cast<int>(Copy.size()) - 1)) ++Faults;
  }
  Writer.join();
  EXPECT_EQ(Faults, 0);
}

}  // namespace
}  // namespace marlovent
