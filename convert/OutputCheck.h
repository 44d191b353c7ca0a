// Whether an encoder run that exited with 0 made a usable output.
//
// The exit code alone does not tell: an encoder may exit with 0 after encoding no video frame
// (a source whose header is sound and whose data is not), or without writing at all (its
// output folder went away during the run). A run counts as done only when its output is at its
// path (the file the run wrote), is not empty, and, where ffprobe is at hand, holds a stream
// with a duration above 0, and a video stream whenever the source has one (an audio-only
// source may well give an audio-only output). Each fault comes with a reason for the user in
// the interface's language.
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace marlovent {

// ffprobe's command line that lists File's streams: "codec_type=..." and "duration=..." lines.
std::string StreamsCommandLine(const std::string& ProberPath, const std::string& File);

// What ffprobe's answer tells of a file's streams.
struct TStreams {
  int Count = 0;
  bool Video = false;
  double LongestDuration = 0;  // seconds; 0 when no stream tells a duration above 0
};

// The streams in ffprobe's answer; nothing when the answer lists none and its run failed
// (ExitCode not 0), which means the file could not be read as media at all.
std::optional<TStreams> ParseStreams(const std::vector<std::string>& Lines,
                                     const std::optional<int>& ExitCode);

// Why the file the run left at Path is no result: Written is the stamp of the file the run
// wrote there (empty when there is none, or it is an earlier file the run never touched).
std::optional<std::string> OutputFileFault(const std::string& Path,
                                           const std::optional<platform::FileStamp>& Written);

// Why the output's streams are no result. Output: its streams, or nothing when ffprobe could
// not read it (Reason: ffprobe's own words). SourceHasVideo: whether the source has a video
// stream, when that is known.
std::optional<std::string> OutputStreamsFault(const std::optional<TStreams>& Output,
                                              const std::string& Reason,
                                              const std::optional<bool>& SourceHasVideo);

}  // namespace marlovent
