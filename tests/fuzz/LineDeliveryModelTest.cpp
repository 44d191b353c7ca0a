// The line-delivery model and the fuzz target's chunking, checked on cases whose outcome
// the runner's own line-splitting tests fix, so that a difference the fuzzer reports lies
// in the splitter and not in its reference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fuzz/Chunking.h"
#include "tests/fuzz/LineDeliveryModel.h"

namespace marlovent::fuzz {
namespace {

// Builds the expected delivery of a complete line. LinesKept counts the line itself, because the
// model appends to Lines before it delivers.
TDelivery Entire(std::string Text, std::size_t LinesKept) {
  return {std::move(Text), TDeliveryType::EntireLine, LinesKept};
}

// Builds the expected delivery of an unfinished line's text so far. LinesKept counts only the
// complete lines before it.
TDelivery Beginning(std::string Text, std::size_t LinesKept) {
  return {std::move(Text), TDeliveryType::BeginningOfLine, LinesKept};
}

// One table row: the reads fed in order, then the deliveries and the kept lines the model must
// give.
struct ModelCase {
  const char* Name;
  std::vector<std::string> Chunks;
  std::vector<TDelivery> Deliveries;
  std::vector<std::string> Lines;
};

// Lets gtest name a failing row by its Name instead of dumping its bytes.
void PrintTo(const ModelCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class LineDeliveryModelTest : public ::testing::TestWithParam<ModelCase> {};

// Finish must follow the last Feed, since it ends a trailing unfinished line. Without it,
// "TextWithoutLineEnd" would keep no line.
TEST_P(LineDeliveryModelTest, DeliversAndKeepsLinesAsTheRunnerDoes) {
  TLineDeliveryModel Model;
  for (const auto& Chunk : GetParam().Chunks) Model.Feed(Chunk);
  Model.Finish();
  EXPECT_EQ(Model.Deliveries(), GetParam().Deliveries);
  EXPECT_EQ(Model.Lines(), GetParam().Lines);
}

using namespace std::string_literals;

// Rows holding NUL use the s suffix, since a plain literal would stop at the first NUL. The name
// generator uses Name, so each must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Table, LineDeliveryModelTest,
    ::testing::Values(
        ModelCase{"CrLfAndLf", {"a\r\nb\n"}, {Entire("a", 1), Entire("b", 2)}, {"a", "b"}},
        ModelCase{"LineAcrossReads",
                  {"abc", "def\n"},
                  {Beginning("abc", 0), Entire("abcdef", 1)},
                  {"abcdef"}},
        ModelCase{"UnfinishedLineGrowsFromItsStart",
                  {"ab", "cd", "e\nf"},
                  {Beginning("ab", 0), Beginning("abcd", 0), Entire("abcde", 1), Beginning("f", 1),
                   Entire("f", 2)},
                  {"abcde", "f"}},
        ModelCase{"CrCrLf",
                  {"a\r\r\nb"},
                  {Entire("a", 1), Entire("", 2), Beginning("b", 2), Entire("b", 3)},
                  {"a", "", "b"}},
        ModelCase{"CrEndsOneReadLfBeginsTheNext",
                  {"x\r", "\ny\n"},
                  {Entire("x", 1), Entire("", 2), Entire("y", 3)},
                  {"x", "", "y"}},
        ModelCase{"CrNulLfEndsTwoLines", {"a\r\0\n"s}, {Entire("a", 1), Entire("", 2)}, {"a", ""}},
        ModelCase{"NulDropped", {"a\0b\n"s}, {Entire("ab", 1)}, {"ab"}},
        ModelCase{"OnlyNul", {"\0\0"s}, {}, {}},
        ModelCase{"NulOnlyReadRepeatsTheUnfinishedLine",
                  {"ab", "\0"s},
                  {Beginning("ab", 0), Beginning("ab", 0), Entire("ab", 1)},
                  {"ab"}},
        ModelCase{
            "TextWithoutLineEnd", {"done"}, {Beginning("done", 0), Entire("done", 1)}, {"done"}},
        ModelCase{"NoOutput", {}, {}, {}}),
    [](const ::testing::TestParamInfo<ModelCase>& Info) { return std::string(Info.param.Name); });

// The first byte, 2, gives two sizes, 0+1=1 and 2+1=3. These apply in turn as 1, 3, 1, and the
// last chunk takes the two bytes left.
TEST(Chunking, SizesFromTheLeadingBytesAreUsedInTurn) {
  // Two sizes, 1 and 3, then the output "abcdefg".
  EXPECT_EQ(CutIntoChunks("\x02\x00\x02"
                          "abcdefg"s),
            (std::vector<std::string>{"a", "bcd", "e", "fg"}));
}

TEST(Chunking, WithoutSizesTheOutputIsOneChunk) {
  // 0x10 & 0x0f is 0, so there are no sizes and "xyz" stays one chunk.
  EXPECT_EQ(CutIntoChunks("\x10xyz"), (std::vector<std::string>{"xyz"}));
  // Empty input returns before reading any size byte.
  EXPECT_EQ(CutIntoChunks(""), (std::vector<std::string>{}));
  // One size is asked for but no byte follows, so SizeCount is capped at 0 and the empty output
  // gives no chunks.
  EXPECT_EQ(CutIntoChunks("\x05"), (std::vector<std::string>{}));
}

}  // namespace
}  // namespace marlovent::fuzz
