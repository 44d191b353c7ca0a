// Reading what the outside programs print: the encoder's progress and the player's length.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "convert/DurationProbe.h"
#include "convert/Numbers.h"
#include "convert/Progress.h"
#include "convert/RunVerdict.h"

namespace marlovent {
namespace {

// Shortens the empty expectation in the tables below.
constexpr std::optional<std::int32_t> None = std::nullopt;

// ScanMarker takes the first opening marker that a closing marker follows. PairFound is true even
// when the text between them is no number. Seconds round half to even: 12.5 gives 12, 13.5 gives
// 14, and -3.6 gives -4. Blanks around the number are allowed, and 9e99 is clamped to the int32
// maximum. The markers are case sensitive.
TEST(ProgressMarker, FirstPairOfALineRoundedHalfToEven) {
  struct {
    const char* Line;
    bool Pair;
    std::optional<std::int32_t> Seconds;
  } const Cases[] = {
      {"ffmpeg_release_time=12.5=ffmpeg_release_time", true, 12},
      {"ffmpeg_release_time=13.5=ffmpeg_release_time", true, 14},
      {"ffmpeg_release_time=13.49=ffmpeg_release_time", true, 13},
      {"ffmpeg_release_time=0=ffmpeg_release_time", true, 0},
      {"ffmpeg_release_time=-3.6=ffmpeg_release_time", true, -4},
      {"frame=  42 ffmpeg_release_time=7.25=ffmpeg_release_time q=3.0", true, 7},
      {"ffmpeg_release_time=5=ffmpeg_release_time ffmpeg_release_time=9=ffmpeg_release_time", true,
       5},
      {"ffmpeg_release_time=abc=ffmpeg_release_time", true, None},  // not a number: ignored
      {"ffmpeg_release_time==ffmpeg_release_time", true, None},
      {"ffmpeg_release_time=1,5=ffmpeg_release_time", true, None},  // "." is the point
      {"ffmpeg_release_time=inf=ffmpeg_release_time", true, None},
      {"ffmpeg_release_time=+-5=ffmpeg_release_time", true, None},
      {"ffmpeg_release_time=9e99=ffmpeg_release_time", true, 2147483647},
      {"ffmpeg_release_time=\t12.5 =ffmpeg_release_time", true, 12},  // blanks around the number
      {"ffmpeg_release_time=12.5", false, None},
      {"=ffmpeg_release_time 12 ffmpeg_release_time=", false, None},  // closing before opening
      {"FFMPEG_RELEASE_TIME=3=FFMPEG_RELEASE_TIME", false, None},
      {"", false, None},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Line);
    // Each line is scanned on its own; no state carries between rows.
    const TMarkerScan Scan = ScanMarker(Case.Line);
    EXPECT_EQ(Scan.PairFound, Case.Pair);
    EXPECT_EQ(Scan.Seconds, Case.Seconds);
  }
}

TEST(ProgressStockStatus, TimeFieldInWholeSeconds) {
  struct {
    const char* Line;
    std::optional<std::int32_t> Seconds;
  } const Cases[] = {
      {"frame=   62 fps=0.0 q=2.0 size=     103kB time=00:00:04.07 bitrate= 207.2kbits/s", 4},
      {"size=     256KiB time=00:01:02.50 bitrate= 33.5kbits/s speed=5x", 62},
      {"size=     256KiB time=00:01:03.50 bitrate= 33.5kbits/s speed=5x", 64},
      {"time=01:00:00.00", 3600},
      // Two digits in every field, each one counting, the hundredths too.
      {"size=  9999kB time=12:34:56.51 bitrate= 33.5kbits/s", 45297},
      {"size=  9999kB time=10:11:58.49 bitrate= 33.5kbits/s", 36718},
      {"size=\t256KiB\ttime=00:00:21.00\tbitrate=1", 21},  // a tab also starts a field
      {"size=N/A time=N/A bitrate=N/A speed=N/A", None},
      {"size=       0kB time=-00:00:00.05 bitrate=N/A", None},
      {"size=       0kB time=-577014:32:22.77 bitrate=N/A", None},
      {"frame= 10 time=00:01:2", None},  // the unfinished beginning of a status line
      {"out_time=00:00:09.00", None},
      {"ffmpeg_release_time=00:00:09.00", None},
      {"no status here", None},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Line);
    EXPECT_EQ(StockTime(Case.Line), Case.Seconds);
  }
}

// After the first marker line the reader ignores stock status lines until Reset. A marker with a
// bad number gives nothing but does not hand control back to the stock lines.
TEST(ProgressReader, MarkersTakeOverFromTheStockStatusForTheRestOfTheRun) {
  TProgressReader Reader;
  EXPECT_EQ(Reader.Read("size= 1kB time=00:00:03.00 bitrate=1"), 3);
  EXPECT_EQ(Reader.Read("ffmpeg_release_time=5=ffmpeg_release_time"), 5);
  EXPECT_EQ(Reader.Read("size= 1kB time=00:00:09.00 bitrate=1"), None);
  EXPECT_EQ(Reader.Read("ffmpeg_release_time=bad=ffmpeg_release_time"), None);
  EXPECT_EQ(Reader.Read("ffmpeg_release_time=6=ffmpeg_release_time"), 6);
  Reader.Reset();  // the next run starts afresh
  EXPECT_EQ(Reader.Read("size= 1kB time=00:00:09.00 bitrate=1"), 9);
}

// FindLengthAnswer finds the first "ID_LENGTH=" in any letter case, even inside a file name.
// LengthAt reads at most 20 characters after it, drops blanks and tabs, stops at the first other
// non-number text, and cuts toward zero. In "                  12345", 18 blanks leave room for
// only "12". An over-long number clamps to the int32 maximum, and empty or non-numeric text gives
// 0.
TEST(DurationAnswer, WholeSecondsFromTheFirstAnswer) {
  struct {
    const char* Output;
    std::int32_t Seconds;
  } const Cases[] = {
      {"ID_VIDEO_ID=0\r\nID_LENGTH=5412.35\r\nID_SEEKABLE=1\r\n", 5412},
      {"ID_LENGTH=99.99\r\n", 99},  // cut, not rounded
      // nor rounded on the way to the cut
      {"ID_LENGTH=4.999999999999999999\r\n", 4},
      {"ID_LENGTH=0.5\r\n", 0},
      {"ID_LENGTH=.\r\n", 0},
      {"ID_LENGTH=\r\n", 0},
      {"ID_LENGTH=abc\r\n", 0},
      {"Id_Length=12\r\n", 12},
      {"ID_LENGTH=1 2 3\r\n", 123},
      {"ID_LENGTH=\t42.5\r\n", 42},
      {"ID_LENGTH=1\t2\t3\r\n", 123},
      {"ID_LENGTH=123.45 seconds\r\n", 123},
      {"ID_LENGTH=12345678901234567890123\r\n", 2147483647},  // only 20 characters count
      {"ID_LENGTH=                  12345\r\n", 12},
      {"ID_FILENAME=/v/id_length=7.rm\r\nID_LENGTH=30.00\r\n", 7},  // the first counts
      {"ID_LENGTH=3\r\nID_LENGTH=40\r\n", 3},
      {"ID_LENGTH=42.0", 42},  // the last output, without a line end
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Output);
    const std::string Output = Case.Output;
    const auto Found = FindLengthAnswer(Output);
    ASSERT_TRUE(Found.has_value());
    EXPECT_EQ(LengthAt(Output, *Found), Case.Seconds);
  }
  // Without "=" after the key there is no answer; an empty output has none either.
  EXPECT_FALSE(FindLengthAnswer("ID_VIDEO_ID=0\r\nID_LENGTH 12\r\n").has_value());
  EXPECT_FALSE(FindLengthAnswer("").has_value());
}

// Unlike plain junk, which gives 0, a second point is reported by throwing EConvertError with this
// message.
TEST(DurationAnswer, TwoPointsAreNoNumber) {
  const std::string Output = "ID_LENGTH=1.2.3\r\n";
  try {
    LengthAt(Output, *FindLengthAnswer(Output));
    FAIL() << "no exception";
  } catch (const EConvertError& Error) {
    EXPECT_STREQ(Error.what(), "'1.2.3' is not a valid floating point value");
  }
}

// LengthIn turns a missing answer, a malformed number or a length under one second into nullopt.
// The key chooses which tool's "name=" prefix is searched. Only the first answer is read, so a
// valid later one cannot rescue a bad first.
TEST(DurationAnswer, NoLengthIsNothingInsteadOfAnErrorOrZero) {
  struct {
    const char* Output;
    std::string_view Key;
    std::optional<std::int32_t> Seconds;
  } const Cases[] = {
      {"ID_VIDEO_ID=0\r\nID_LENGTH=5412.35\r\n", PlayerAnswer, 5412},
      {"duration=300.500000\n", ProberAnswer, 300},
      {"ID_LENGTH=1.2.3\r\n", PlayerAnswer, None},                 // no number
      {"ID_LENGTH=1.2.3\r\nID_LENGTH=7\r\n", PlayerAnswer, None},  // the first counts
      {"ID_VIDEO_ID=0\r\nID_EXIT=EOF\r\n", PlayerAnswer, None},    // no answer
      {"ID_LENGTH=\r\n", PlayerAnswer, None},
      {"ID_LENGTH=0.00\r\n", PlayerAnswer, None},  // under a second
      {"duration=N/A\n", ProberAnswer, None},
      {"ID_LENGTH=12\r\n", ProberAnswer, None},  // the other tool's answer
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Output);
    EXPECT_EQ(LengthIn(Case.Output, Case.Key), Case.Seconds);
  }
}

// RunFailure gives nullopt only for exit 0 with no run error. A run error text wins even over exit
// 0, and a signal wins over the exit code and the output. A code above 128 without a signal is
// reported as a plain code. For a failed run that printed something, a line of the output is
// chosen instead of the code: in the last case that is the line before "Conversion failed!".
TEST(RunVerdict, FailedRunsSayWhy) {
  using Lines = std::vector<std::string>;
  struct {
    std::optional<int> ExitCode;
    std::optional<int> Signal;
    const char* RunError;
    Lines Output;
    std::optional<std::string> Failure;
  } const Cases[] = {
      {0, {}, "", {"frame= 1 time=00:00:01.00"}, std::nullopt},
      {1,
       {},
       "",
       {"Input #0", "/v/x.rm: No such file or directory", ""},
       "/v/x.rm: No such file or directory"},
      {std::nullopt,
       {},
       "\"/a/ffmpeg\" -i x doesn't exist.",
       {},
       "\"/a/ffmpeg\" -i x doesn't exist."},
      {0, {}, "handler failed", {}, "handler failed"},
      {137, 9, "", {"frame= 1 size= 1kB time=00:00:01.00 bitrate=1"}, "编码器被信号 9 终止"},
      {3, {}, "", {}, "编码器退出代码 3"},
      // Exit codes above 128 that no signal made stay exit codes.
      {128, {}, "", {}, "编码器退出代码 128"},
      {137, {}, "", {}, "编码器退出代码 137"},
      {193, {}, "", {}, "编码器退出代码 193"},
      {1,
       {},
       "",
       {"Only 8000Hz sample rate supported", "Error initializing output stream 0:1 --",
        "Conversion failed!"},
       "Error initializing output stream 0:1 --"},
  };
  for (const auto& Case : Cases) {
    // Output is the encoder's lines as split by line, with empty trailing lines allowed.
    EXPECT_EQ(RunFailure(Case.ExitCode, Case.Signal, Case.RunError, Case.Output), Case.Failure);
  }
}

}  // namespace
}  // namespace marlovent
