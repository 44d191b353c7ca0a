/*
 * Looks up each outside program under the platform's executable name through
 * platform::LookUpProgram, and turns a failed lookup into a message naming the folder and PATH
 * searched.
 */
#include "convert/Tools.h"

#include "convert/DurationProbe.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

namespace marlovent {
namespace {

std::string Encoder() {
  return platform::ExecutableName("ffmpeg");
}
std::string Player() {
  return platform::ExecutableName("mplayer");
}
std::string Prober() {
  return platform::ExecutableName("ffprobe");
}

std::string NotFound(const std::string& Names, const platform::ProgramLookup& Lookup) {
  return "找不到程序 " + Names + "（已在程序所在的文件夹 " + Lookup.Dir + " 和 PATH（" +
         Lookup.PathList + "）中查找）";
}

}  // namespace

TEncoderTool FindEncoder(const std::string& AppDir) {
  const platform::ProgramLookup Lookup = platform::LookUpProgram(AppDir, Encoder());
  // Path stays empty when the encoder is missing.
  if (!Lookup.Found) return {{}, NotFound(Encoder(), Lookup)};
  return {Lookup.Path, {}};
}

TLengthProbes LengthProbesFor(const std::string& AppDir, const std::string& FileName) {
  TLengthProbes Probes;
  const platform::ProgramLookup PlayerLookup = platform::LookUpProgram(AppDir, Player());
  // The player goes in first, so it is tried before ffprobe; either may be missing alone.
  if (PlayerLookup.Found)
    Probes.InTurn.push_back({ProbeCommandLine(PlayerLookup.Path, FileName), PlayerAnswer});
  const platform::ProgramLookup ProberLookup = platform::LookUpProgram(AppDir, Prober());
  if (ProberLookup.Found)
    Probes.InTurn.push_back({ProberCommandLine(ProberLookup.Path, FileName), ProberAnswer});
  if (Probes.InTurn.empty())
    Probes.Missing = NotFound(Player() + " 和 " + Prober(), PlayerLookup) + "，无法测量文件的长度";
  return Probes;
}

std::string FindProber(const std::string& AppDir) {
  const platform::ProgramLookup Lookup = platform::LookUpProgram(AppDir, Prober());
  // An empty result lets the output check skip its stream probe.
  return Lookup.Found ? Lookup.Path : std::string();
}

}  // namespace marlovent
