/*
 * Checks SplitCommandLine against tables of lines that Windows splits in known ways. It also
 * checks that QuoteArgument and JoinCommandLine produce text that SplitCommandLine turns back into
 * exactly the same arguments. The first table covers blanks, tabs, quote groups and the backslash
 * rules. The second table round-trips awkward strings, both alone and between other arguments. The
 * last test pins the exact output of QuoteArgument for a few plain cases.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include "tests/helpers/ParamName.h"

namespace marlovent::platform {
namespace {

// One row: the line to split, and the arguments it must give in order.
struct SplitCase {
  const char* Line;
  std::vector<std::string> Arguments;
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, GivesTheWindowsArguments) {
  EXPECT_EQ(SplitCommandLine(GetParam().Line), GetParam().Arguments) << GetParam().Line;
}

// Traced example: in a\\"b c" the two backslashes before the quote give one backslash, and the
// quote then opens a group, so the blank stays inside and the result is a\b c. Backslashes not
// before a quote stay as they are, so an unquoted path with a blank is split in two.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommandLineTest,
    ::testing::Values(SplitCase{"", {}}, SplitCase{" \t ", {}},
                      SplitCase{"a b  c", {"a", "b", "c"}}, SplitCase{"\ta\tb\t", {"a", "b"}},
                      SplitCase{R"("a b" c)", {"a b", "c"}}, SplitCase{R"(a"b c"d)", {"ab cd"}},
                      SplitCase{R"("")", {""}}, SplitCase{R"(a "" b)", {"a", "", "b"}},
                      SplitCase{R"(a\b\\c)", {R"(a\b\\c)"}},   // backslashes not before a quote
                      SplitCase{R"(a\"b)", {R"(a"b)"}},        // 1 backslash: literal quote
                      SplitCase{R"(a\\"b c")", {R"(a\b c)"}},  // 2: one backslash, quote groups
                      SplitCase{R"(a\\\"b)", {R"(a\"b)"}},     // 3: one backslash, literal quote
                      SplitCase{R"("a\\\\" b)", {R"(a\\)", "b"}},  // 4 before the closing quote
                      SplitCase{R"("unterminated arg)", {"unterminated arg"}},
                      SplitCase{R"(C:\Program Files\x)", {R"(C:\Program)", R"(Files\x)"}},
                      SplitCase{"2>&1 |grep ID_LENGTH", {"2>&1", "|grep", "ID_LENGTH"}},
                      SplitCase{"\"/v/视频 片.rmvb\" -y", {"/v/视频 片.rmvb", "-y"}}),
    [](const auto& Info) { return marlovent::testing::ParamName(Info.index, Info.param.Line); });

class QuoteArgumentTest : public ::testing::TestWithParam<std::string> {};

TEST_P(QuoteArgumentTest, SplitGivesTheArgumentBackExactly) {
  const std::string& S = GetParam();
  // Only the round trip is required here; the exact quoting is free, except for the cases pinned
  // in LeavesPlainArgumentsAlone.
  EXPECT_EQ(SplitCommandLine(QuoteArgument(S)), std::vector<std::string>{S}) << QuoteArgument(S);
  // Next to other arguments it stays one argument too.
  EXPECT_EQ(SplitCommandLine(JoinCommandLine({"-i", S, "-y"})),
            (std::vector<std::string>{"-i", S, "-y"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuoteArgumentTest,
    ::testing::Values("", "plain", "with blank", "tab\there", "\"", "say \"hi\"", R"(back\slash)",
                      R"(trail\)", R"(trail\\)", R"(a\"b)", R"(a\\"b)", R"("quoted\" end\\)",
                      "/home/u/中文 视频/a.rmvb", " lead", "trail ", "-y \"; rm -rf x\""),
    [](const auto& Info) { return marlovent::testing::ParamName(Info.index, Info.param); });

// Without blanks or quotes an argument comes back unchanged, backslashes included. A blank or an
// empty string gets surrounding quotes, since an empty line splits to no arguments at all.
TEST(QuoteArgument, LeavesPlainArgumentsAlone) {
  EXPECT_EQ(QuoteArgument("/opt/m/ffmpeg"), "/opt/m/ffmpeg");
  EXPECT_EQ(QuoteArgument(R"(a\b)"), R"(a\b)");
  EXPECT_EQ(QuoteArgument("a b"), "\"a b\"");
  EXPECT_EQ(QuoteArgument(""), "\"\"");
}

}  // namespace
}  // namespace marlovent::platform
