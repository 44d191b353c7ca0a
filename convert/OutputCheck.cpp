/*
 * Builds ffprobe's stream listing command for an output file and judges the result. ParseStreams
 * counts the streams in the key=value lines, notes whether any of them is video and keeps the
 * longest duration that parses. OutputFileFault and OutputStreamsFault then turn the file's stamp
 * and that summary into a failure text for the user, or into nothing when the output passes.
 */
#include "convert/OutputCheck.h"

#include "convert/Numbers.h"
#include "platform/CommandLine.h"

namespace marlovent {
namespace {

constexpr std::string_view TypeKey = "codec_type=";
constexpr std::string_view DurationKey = "duration=";

bool StartsWith(const std::string& Line, std::string_view Key) {
  // A line shorter than the key is compared whole and so never matches.
  return Line.compare(0, Key.size(), Key) == 0;
}

std::string Trimmed(std::string Text) {
  while (!Text.empty() && (Text.back() == '\r' || Text.back() == ' ')) Text.pop_back();
  return Text;
}

}  // namespace

std::string StreamsCommandLine(const std::string& ProberPath, const std::string& File) {
  return platform::QuoteAlways(ProberPath) +
         " -v error -show_entries stream=codec_type,duration -of default=noprint_wrappers=1 " +
         platform::QuoteAlways(File);
}

std::optional<TStreams> ParseStreams(const std::vector<std::string>& Lines,
                                     const std::optional<int>& ExitCode) {
  TStreams Streams;
  for (const std::string& Raw : Lines) {
    const std::string Line = Trimmed(Raw);
    // Each stream's entries begin with its type.
    if (StartsWith(Line, TypeKey)) {
      // Each codec_type line starts a new stream, and duration lines are only read once a stream
      // has begun.
      ++Streams.Count;
      // Only the exact word "video" counts.
      if (Line.substr(TypeKey.size()) == "video") Streams.Video = true;
    } else if (StartsWith(Line, DurationKey) && Streams.Count > 0) {
      // "N/A" and other words are no duration.
      if (const auto Seconds = ParseDecimal(Line.substr(DurationKey.size())))
        if (*Seconds > Streams.LongestDuration) Streams.LongestDuration = *Seconds;
    }
  }
  // Streams found win over a failing exit code. With no streams, an unknown exit code (nullopt
  // compares unequal to 0) or a nonzero one gives nothing, and exit code 0 gives an empty summary.
  if (Streams.Count == 0 && ExitCode != 0) return std::nullopt;
  return Streams;
}

std::optional<std::string> OutputFileFault(const std::string& Path,
                                           const std::optional<platform::FileStamp>& Written) {
  if (!Written) return "编码器报告成功，但没有写出输出文件 " + Path;
  // A file that exists with size zero counts as no output.
  if (Written->Size <= 0) return "编码器报告成功，但输出文件是空的";
  return std::nullopt;
}

std::optional<std::string> OutputStreamsFault(const std::optional<TStreams>& Output,
                                              const std::string& Reason,
                                              const std::optional<bool>& SourceHasVideo) {
  if (!Output)
    return "编码器报告成功，但输出文件无法读取" + (Reason.empty() ? std::string() : "：" + Reason);
  // Zero covers a summary with no durations at all, such as the empty one from exit code 0, as
  // well as durations of zero.
  if (Output->LongestDuration <= 0) return "编码器报告成功，但输出文件中没有任何可播放的内容";
  // A source whose video is unknown is treated as having none, which skips this check.
  if (SourceHasVideo.value_or(false) && !Output->Video)
    return "编码器报告成功，但输出文件中没有视频（源文件有视频）";
  return std::nullopt;
}

}  // namespace marlovent
