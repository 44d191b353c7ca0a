// What a batch does with the files at its output paths: the names it picks (never a queued
// source, never another source's result, compared as files), the earlier file moved aside and
// put back or deleted, and what counts as a usable output after the encoder exited with 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert/BatchOutputs.h"
#include "convert/OutputCheck.h"
#include "convert/RunOutput.h"
#include "tests/helpers/TempDir.h"
#include "tests/helpers/Utf8Path.h"

namespace marlovent::testing {
namespace {

namespace fs = std::filesystem;

std::string Contents(const std::string& Path) {
  std::ifstream File(Fs(Path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(File), {});
}

void Write(const std::string& Path, const std::string& Text) {
  std::ofstream(Fs(Path), std::ios::binary) << Text;
}

std::vector<std::string> Names(const std::string& Folder) {
  std::vector<std::string> Result;
  for (const auto& File : fs::directory_iterator(Fs(Folder)))
    Result.push_back(File.path().filename().string());
  std::sort(Result.begin(), Result.end());
  return Result;
}

class RunOutputTest : public ::testing::Test {
 protected:
  TTempDir Temp{"run-output"};
  const std::string Out = Temp.Path() + "/";
  const std::string Path = Out + "a.3GP";
};

TEST_F(RunOutputTest, AnEarlierFileIsMovedAsideAndBackWhenTheRunFails) {
  Write(Path, "yesterday");
  TRunOutput Run = TRunOutput::Plan(Path);
  EXPECT_EQ(Run.Aside(), Path + ".marlovent-backup");
  ASSERT_TRUE(Run.MoveAside());
  EXPECT_FALSE(fs::exists(Fs(Path)));
  EXPECT_FALSE(Run.Written());  // the run has written nothing yet
  Write(Path, "partial");
  EXPECT_TRUE(Run.Written());
  EXPECT_TRUE(Run.Undo());
  EXPECT_EQ(Contents(Path), "yesterday");
  EXPECT_FALSE(Run.Undo());  // again (the guard after the program): nothing more to do
  EXPECT_EQ(Contents(Path), "yesterday");
  EXPECT_EQ(Names(Out), (std::vector<std::string>{"a.3GP"}));
}

TEST_F(RunOutputTest, ASuccessfulRunReplacesTheEarlierFileForGood) {
  Write(Path, "yesterday");
  TRunOutput Run = TRunOutput::Plan(Path);
  ASSERT_TRUE(Run.MoveAside());
  Write(Path, "today");
  Run.Keep();
  EXPECT_EQ(Contents(Path), "today");
  EXPECT_EQ(Names(Out), (std::vector<std::string>{"a.3GP"}));
}

TEST_F(RunOutputTest, ATakenAsideNameIsNeverOverwritten) {
  // Left by a power cut: the only copy of some earlier result.
  Write(Path + ".marlovent-backup", "older still");
  Write(Path, "yesterday");
  TRunOutput Run = TRunOutput::Plan(Path);
  EXPECT_EQ(Run.Aside(), Path + ".marlovent-backup-2");
  ASSERT_TRUE(Run.MoveAside());
  Write(Path, "partial");
  Run.Undo();
  EXPECT_EQ(Contents(Path), "yesterday");
  EXPECT_EQ(Contents(Path + ".marlovent-backup"), "older still");
}

TEST_F(RunOutputTest, WithoutAnEarlierFileAFailedRunLeavesNothing) {
  TRunOutput Run = TRunOutput::Plan(Path);
  EXPECT_EQ(Run.Aside(), "");
  EXPECT_FALSE(Run.MoveAside());
  EXPECT_FALSE(Run.Undo());  // it wrote nothing
  Write(Path, "partial");
  EXPECT_TRUE(Run.Undo());
  EXPECT_FALSE(fs::exists(Fs(Path)));
}

// An earlier file that cannot be moved aside (here: the plan's aside name was taken in the
// meantime) stays, and only what the run did to it decides whether it goes.
TEST_F(RunOutputTest, AFileThatCannotBeMovedAsideIsJudgedByItsStamp) {
  Write(Path, "yesterday");
  TRunOutput Untouched = TRunOutput::Plan(Path);
  Write(Untouched.Aside(), "someone else's");
  EXPECT_FALSE(Untouched.MoveAside());
  EXPECT_EQ(Untouched.Aside(), "");
  EXPECT_FALSE(Untouched.Written());
  EXPECT_FALSE(Untouched.Undo());
  EXPECT_EQ(Contents(Path), "yesterday");

  TRunOutput Rewritten = TRunOutput::Plan(Path);
  Write(Rewritten.Aside(), "taken");
  EXPECT_FALSE(Rewritten.MoveAside());
  Write(Path, "partial, longer than before");
  EXPECT_TRUE(Rewritten.Undo());
  EXPECT_FALSE(fs::exists(Fs(Path)));
}

class BatchOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Fs(Out));
    fs::create_directories(Fs(Src));
  }
  TTempDir Temp{"batch-outputs"};
  const std::string Out = Temp.Path() + "/out/";
  const std::string Src = Temp.Path() + "/src/";
  TBatchOutputs Batch;
};

TEST_F(BatchOutputsTest, AQueuedSourceIsNeverAnOutput) {
  const std::string Movie = Out + "movie.3GP", Other = Src + "movie.rm";
  Write(Movie, "a queued source");
  Write(Other, "");
  const std::vector<std::string> Queue{Other, Movie};
  EXPECT_EQ(Batch.PathFor(Out, Other, Queue), Out + "movie (2).3GP");
  EXPECT_EQ(Batch.PathFor(Out, Movie, Queue), Out + "movie (2).3GP");
  // Another spelling of the folder is the same folder.
  EXPECT_EQ(Batch.PathFor(Out + "../out/", Movie, Queue), Out + "../out/movie (2).3GP");
  // Not in the queue: an ordinary earlier file, replaced as designed.
  EXPECT_EQ(Batch.PathFor(Out, Other, {Other}), Movie);
}

TEST_F(BatchOutputsTest, AnotherSourcesResultIsNeverOverwrittenButTheSameSourcesIs) {
  const std::string A = Src + "a.rm", B = Src + "a.rmvb";
  Write(A, "");
  Write(B, "");
  const std::vector<std::string> Queue{A, B, A};
  ASSERT_EQ(Batch.PathFor(Out, A, Queue), Out + "a.3GP");
  Write(Out + "a.3GP", "A's result");
  Batch.Written(Out + "a.3GP", A);
  ASSERT_EQ(Batch.PathFor(Out, B, Queue), Out + "a (2).3GP");
  Write(Out + "a (2).3GP", "B's result");
  Batch.Written(Out + "a (2).3GP", B);
  EXPECT_EQ(Batch.PathFor(Out, A, Queue), Out + "a.3GP");
  EXPECT_EQ(Batch.PathFor(Out, B, Queue), Out + "a (2).3GP");
}

#ifndef _WIN32
// On POSIX a link is another name of a file, as another letter case is where the file system
// ignores case: names compare as the files they open.
TEST_F(BatchOutputsTest, NamesAreComparedAsTheFilesTheyOpen) {
  const std::string Lower = Src + "a.rm", Upper = Src + "A.RM";
  Write(Lower, "");
  Write(Upper, "");
  const std::vector<std::string> Queue{Lower, Upper};
  // "A.3GP" opens "a.3GP", as on a file system that ignores letter case.
  fs::create_symlink("a.3GP", Fs(Out + "A.3GP"));
  ASSERT_EQ(Batch.PathFor(Out, Lower, Queue), Out + "a.3GP");
  Write(Out + "a.3GP", "a.rm's result");
  Batch.Written(Out + "a.3GP", Lower);
  EXPECT_EQ(Batch.PathFor(Out, Upper, Queue), Out + "A (2).3GP");

  // The output folder through a link to the source's own folder.
  const std::string Movie = Src + "movie.3GP";
  Write(Movie, "");
  fs::create_directory_symlink(Fs(Src), Fs(Temp.Path() + "/link"));
  EXPECT_EQ(Batch.PathFor(Temp.Path() + "/link/", Movie, {Movie}),
            Temp.Path() + "/link/movie (2).3GP");
}
#else
// Windows ignores letter case: "A.3GP" opens "a.3GP".
TEST_F(BatchOutputsTest, NamesThatDifferInLetterCaseAreOneFile) {
  const std::string Lower = Src + "a.rm", Upper = Temp.Path() + "/src2/A.RM";
  fs::create_directories(Fs(Temp.Path() + "/src2"));
  Write(Lower, "");
  Write(Upper, "");
  const std::vector<std::string> Queue{Lower, Upper};
  ASSERT_EQ(Batch.PathFor(Out, Lower, Queue), Out + "a.3GP");
  Write(Out + "a.3GP", "a.rm's result");
  Batch.Written(Out + "a.3GP", Lower);
  EXPECT_EQ(Batch.PathFor(Out, Upper, Queue), Out + "A (2).3GP");
}
#endif

TEST(OutputCheckTest, StreamsFromFfprobesAnswer) {
  using Lines = std::vector<std::string>;
  struct {
    const char* What;
    Lines Answer;
    std::optional<int> ExitCode;
    bool Read;
    int Count;
    bool Video;
    double Longest;
  } const Cases[] = {
      {"video and audio",
       {"codec_type=video", "duration=20.153487", "codec_type=audio", "duration=20.027000"},
       0,
       true,
       2,
       true,
       20.153487},
      {"audio alone, barely",
       {"codec_type=audio\r", "duration=0.035000"},
       0,
       true,
       1,
       false,
       0.035},
      {"no duration", {"codec_type=video", "duration=N/A"}, 0, true, 1, true, 0},
      {"nothing, yet ffprobe is content", {}, 0, true, 0, false, 0},
      {"unreadable", {"x.3GP: Invalid data found when processing input"}, 1, false, 0, false, 0},
      {"a duration before any stream", {"duration=9", "codec_type=audio"}, 0, true, 1, false, 0},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    const std::optional<TStreams> Streams = ParseStreams(Case.Answer, Case.ExitCode);
    ASSERT_EQ(Streams.has_value(), Case.Read);
    if (!Streams) continue;
    EXPECT_EQ(Streams->Count, Case.Count);
    EXPECT_EQ(Streams->Video, Case.Video);
    EXPECT_DOUBLE_EQ(Streams->LongestDuration, Case.Longest);
  }
}

TEST(OutputCheckTest, FaultsOfAnOutputThatExitedWithZero) {
  platform::FileStamp Full;
  Full.Size = 714;
  platform::FileStamp Empty;
  EXPECT_EQ(OutputFileFault("/o/a.3GP", std::nullopt),
            "编码器报告成功，但没有写出输出文件 /o/a.3GP");
  EXPECT_EQ(OutputFileFault("/o/a.3GP", Empty), "编码器报告成功，但输出文件是空的");
  EXPECT_EQ(OutputFileFault("/o/a.3GP", Full), std::nullopt);

  const TStreams AudioOnly{1, false, 0.035}, Nothing{1, true, 0}, Both{2, true, 20};
  EXPECT_EQ(OutputStreamsFault(AudioOnly, "", true),
            "编码器报告成功，但输出文件中没有视频（源文件有视频）");
  EXPECT_EQ(OutputStreamsFault(AudioOnly, "", false), std::nullopt);  // an audio-only source
  EXPECT_EQ(OutputStreamsFault(AudioOnly, "", std::nullopt), std::nullopt);
  EXPECT_EQ(OutputStreamsFault(Nothing, "", true),
            "编码器报告成功，但输出文件中没有任何可播放的内容");
  EXPECT_EQ(OutputStreamsFault(Both, "", true), std::nullopt);
  EXPECT_EQ(OutputStreamsFault(std::nullopt, "moov atom not found", std::nullopt),
            "编码器报告成功，但输出文件无法读取：moov atom not found");
}

}  // namespace
}  // namespace marlovent::testing
