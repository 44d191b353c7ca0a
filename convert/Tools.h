// Finding the outside programs a conversion runs: the encoder, and the programs that
// measure a source's length (the player, and ffprobe where the player gives none). Each is
// looked for in the program's own folder first, then on PATH; when one is nowhere, the
// reason says so in the interface's language and names where it was looked for.
// Pure functions over the file system; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace marlovent {

// The encoder to run, or why there is none.
struct TEncoderTool {
  std::string Path;     // meaningful only when Missing is empty
  std::string Missing;  // the reason for the user when it was found nowhere
};
TEncoderTool FindEncoder(const std::string& AppDir);

// One way to measure FileName: the command line and what its answer starts with.
struct TLengthProbe {
  std::string CommandLine;
  std::string_view AnswerKey;
};
// How to measure FileName: the player, then ffprobe for when the player gives no length,
// each where it is found; or why it cannot be measured at all.
struct TLengthProbes {
  std::vector<TLengthProbe> InTurn;  // tried in this order; empty when Missing is set
  std::string Missing;               // the reason for the user when neither was found
};
TLengthProbes LengthProbesFor(const std::string& AppDir, const std::string& FileName);

// ffprobe, which tells what a media file holds; "" when it is nowhere.
std::string FindProber(const std::string& AppDir);

}  // namespace marlovent
