/*
 * Derives an entry's output name from its source path and assembles the encoder's command line for
 * it. The name is the source's last path component with its last extension replaced by ".3GP". The
 * settings fields are pasted in as given, unquoted.
 */
#include "convert/EncoderCommand.h"

#include "platform/CommandLine.h"
#include "platform/Paths.h"

namespace marlovent {

std::string OutputFileName(const std::string& Source) {
  // Only the name part is searched for a point, so "a.tar.gz" becomes "a.tar.3GP".
  std::string Name = Source.substr(platform::FileNameStart(Source));
  const std::size_t Point = Name.rfind('.');
  if (Point != std::string::npos) Name.erase(Point);
  return Name + ".3GP";
}

std::string OutputPath(const std::string& Folder, const std::string& Source) {
  // No separator is added: Folder must already end with one.
  return Folder + OutputFileName(Source);
}

// "-ac" gets AudioTrackIndex + 1, so index 0 gives "-ac 1"; without Overwrite the "-y" place stays
// empty between two blanks.
std::string EncoderCommandLine(const std::string& EncoderPath, const std::string& Source,
                               const TEncoderSettings& Settings, bool Overwrite,
                               const std::string& Output) {
  using platform::QuoteAlways;
  // The place after "3gp" is always empty, so two blanks stand before "-b".
  return QuoteAlways(EncoderPath) + " -i " + QuoteAlways(Source) + " -vcodec mpeg4 -f 3gp  -b " +
         Settings.VideoKbps + " -r " + Settings.VideoFrame + " -s " + Settings.VideoSize + " -ar " +
         Settings.AudioSample + " -ab " + Settings.AudioKbps + " -ac " +
         std::to_string(Settings.AudioTrackIndex + 1) + " " + (Overwrite ? "-y" : "") + " " +
         QuoteAlways(Output);
}

}  // namespace marlovent
