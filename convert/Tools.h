// Finding the outside programs a conversion runs: the encoder, and the program that
// measures a source's length (the player, else ffprobe). Each is looked for in the
// program's own folder first, then on PATH; when one is nowhere, the reason says so in
// the interface's language and names where it was looked for.
// Pure functions over the file system; any thread.
#pragma once

#include <string>
#include <string_view>

namespace marlovent {

// The encoder to run, or why there is none.
struct TEncoderTool {
  std::string Path;     // meaningful only when Missing is empty
  std::string Missing;  // the reason for the user when it was found nowhere
};
TEncoderTool FindEncoder(const std::string& AppDir);

// How to measure FileName: the command line and the answer it gives, or why it cannot be
// measured.
struct TLengthProbe {
  std::string CommandLine;  // meaningful only when Missing is empty
  std::string_view AnswerKey;
  std::string Missing;
};
TLengthProbe LengthProbeFor(const std::string& AppDir, const std::string& FileName);

// ffprobe, which tells what a media file holds; "" when it is nowhere.
std::string FindProber(const std::string& AppDir);

}  // namespace marlovent
