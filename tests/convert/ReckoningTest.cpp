// The texts of how far a conversion is: the running entry's percent, the batch's time left
// and how long an entry took.
#include "convert/Reckoning.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace marlovent {
namespace {

using std::chrono::seconds;

// PercentOf cuts toward zero (999 of 1000 gives 99), clamps to 0..100 (150 of 100 gives 100, and
// -3 gives 0), and gives nothing for length 0. The status then carries no number.
TEST(Reckoning, PercentIsCutTowardZeroAndAtMostAHundred) {
  struct {
    std::int32_t Position, Length;
    std::optional<int> Percent;
    const char* Status;
  } const Cases[] = {
      {37, 100, 37, "转换中 37%"}, {999, 1000, 99, "转换中 99%"},  {150, 100, 100, "转换中 100%"},
      {-3, 100, 0, "转换中 0%"},   {5, 0, std::nullopt, "转换中"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.Position) + "/" + std::to_string(Case.Length));
    EXPECT_EQ(PercentOf(Case.Position, Case.Length), Case.Percent);
    EXPECT_EQ(ConvertingStatus(Case.Percent), Case.Status);
  }
}

// Minutes are unpadded below an hour; from 3600 s on, hours lead and minutes take two digits.
TEST(Reckoning, ClockTexts) {
  EXPECT_EQ(ClockText(seconds(0)), "0:00");
  EXPECT_EQ(ClockText(seconds(83)), "1:23");
  EXPECT_EQ(ClockText(seconds(754)), "12:34");
  EXPECT_EQ(ClockText(seconds(3599)), "59:59");
  EXPECT_EQ(ClockText(seconds(3600)), "1:00:00");
  EXPECT_EQ(ClockText(seconds(3723)), "1:02:03");
}

// Each entry is length, position and ended. An unknown length counts as the mean of the known
// ones, so 100 and 300 make the third 200; 100 of 600 done in 100 s leaves 500. At 1 %, 10 of 1000
// done in 60 s projects 6000 s, leaving 5940. Under 1 % or under 5 s elapsed, nothing is given.
TEST(Reckoning, TimeLeftOfABatch) {
  using Entries = std::vector<TReckonedEntry>;
  struct {
    const char* What;
    Entries Batch;
    seconds Elapsed;
    std::optional<seconds> Left;
  } const Cases[] = {
      {"half of one file after a minute", {{100, 50, false}}, seconds(60), seconds(60)},
      {"one of two ended, the other a quarter through",
       {{100, 0, true}, {100, 25, false}},
       seconds(125),
       seconds(75)},
      {"a file of unknown length counts as the mean of the others",
       {{100, 0, true}, {0, 0, false}, {300, 0, false}},
       seconds(100),
       seconds(500)},  // 100 of 100 + 200 + 300
      {"an ended file of unknown length counts whole",
       {{0, 0, true}, {100, 0, false}},
       seconds(60),
       seconds(60)},
      {"no length at all: no time left", {{0, 0, true}, {0, 0, false}}, seconds(60), std::nullopt},
      {"below 1 %: no made-up number", {{1000, 9, false}}, seconds(60), std::nullopt},
      {"at 1 %", {{1000, 10, false}}, seconds(60), seconds(5940)},
      {"before 5 seconds", {{100, 50, false}}, seconds(4), std::nullopt},
      {"all done", {{100, 0, true}}, seconds(60), seconds(0)},
      {"a position past the length counts as the length",
       {{100, 150, false}},
       seconds(60),
       seconds(0)},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // BatchShareDone reduces the entries to one share, and TimeLeft projects the total time from
    // it and the elapsed time.
    EXPECT_EQ(TimeLeft(Case.Elapsed, BatchShareDone(Case.Batch)), Case.Left);
  }
}

// Without a percent the bar shows nothing, even when the time left is known.
TEST(Reckoning, ProgressBarText) {
  EXPECT_EQ(ProgressText(37, seconds(754)), "37%  剩余约 12:34");
  EXPECT_EQ(ProgressText(37, std::nullopt), "37%");
  EXPECT_EQ(ProgressText(std::nullopt, seconds(754)), "");
}

}  // namespace
}  // namespace marlovent
