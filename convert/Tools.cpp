#include "convert/Tools.h"

#include "convert/DurationProbe.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

namespace marlovent {
namespace {

const std::string Encoder = platform::ExecutableName("ffmpeg");
const std::string Player = platform::ExecutableName("mplayer");
const std::string Prober = platform::ExecutableName("ffprobe");

std::string NotFound(const std::string& Names, const platform::ProgramLookup& Lookup) {
  return "找不到程序 " + Names + "（已在程序所在的文件夹 " + Lookup.Dir + " 和 PATH（" +
         Lookup.PathList + "）中查找）";
}

}  // namespace

TEncoderTool FindEncoder(const std::string& AppDir) {
  const platform::ProgramLookup Lookup = platform::LookUpProgram(AppDir, Encoder);
  if (!Lookup.Found) return {{}, NotFound(Encoder, Lookup)};
  return {Lookup.Path, {}};
}

TLengthProbe LengthProbeFor(const std::string& AppDir, const std::string& FileName) {
  const platform::ProgramLookup Player = platform::LookUpProgram(AppDir, marlovent::Player);
  if (Player.Found) return {ProbeCommandLine(Player.Path, FileName), PlayerAnswer, {}};
  const platform::ProgramLookup Prober = platform::LookUpProgram(AppDir, marlovent::Prober);
  if (Prober.Found) return {ProberCommandLine(Prober.Path, FileName), ProberAnswer, {}};
  return {
      {},
      {},
      NotFound(marlovent::Player + " 和 " + marlovent::Prober, Player) + "，无法测量文件的长度"};
}

}  // namespace marlovent
