// The encoder's and the player's command lines, split as the runner splits them, and the
// output file's name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/DurationProbe.h"
#include "convert/EncoderCommand.h"
#include "platform/CommandLine.h"

namespace marlovent {
namespace {

using Args = std::vector<std::string>;

// The settings the window starts with.
TEncoderSettings StartSettings() {
  // The last field 0 gives "-ac 1" below, and 1 in the next test gives "-ac 2": the channel count
  // is this field plus one.
  return {"120K", "14.985", "176x144", "8000", "12.2K", 0};
}

TEST(EncoderCommandLine, StartSettingsGiveTheDocumentedCommand) {
  const std::string Line = EncoderCommandLine("/opt/m/ffmpeg", "/v/clip.rmvb", StartSettings(),
                                              true, OutputPath("/out/", "/v/clip.rmvb"));
  // The doubled blank after "3gp" is part of the expected text; the split below shows a run of
  // blanks yields no empty argument.
  EXPECT_EQ(Line,
            "\"/opt/m/ffmpeg\" -i \"/v/clip.rmvb\" -vcodec mpeg4 -f 3gp  -b 120K -r 14.985 -s "
            "176x144 -ar 8000 -ab 12.2K -ac 1 -y \"/out/clip.3GP\"");
  // Splitting strips the quotes around tool and paths, so each comes back bare as one argument.
  EXPECT_EQ(platform::SplitCommandLine(Line), (Args{"/opt/m/ffmpeg",
                                                    "-i",
                                                    "/v/clip.rmvb",
                                                    "-vcodec",
                                                    "mpeg4",
                                                    "-f",
                                                    "3gp",
                                                    "-b",
                                                    "120K",
                                                    "-r",
                                                    "14.985",
                                                    "-s",
                                                    "176x144",
                                                    "-ar",
                                                    "8000",
                                                    "-ab",
                                                    "12.2K",
                                                    "-ac",
                                                    "1",
                                                    "-y",
                                                    "/out/clip.3GP"}));
}

// Passing false drops "-y", leaving 20 words, and the output path is used exactly as given rather
// than built by OutputPath.
TEST(EncoderCommandLine, OtherSettingsAndNoOverwrite) {
  const TEncoderSettings Settings{"300K", "25", "320x240", "22050", "64K", 1};
  EXPECT_EQ(platform::SplitCommandLine(
                EncoderCommandLine("/a/ffmpeg", "/v/x.rm", Settings, false, "/o/x.3GP")),
            (Args{"/a/ffmpeg", "-i",   "/v/x.rm", "-vcodec", "mpeg4", "-f",      "3gp",
                  "-b",        "300K", "-r",      "25",      "-s",    "320x240", "-ar",
                  "22050",     "-ab",  "64K",     "-ac",     "2",     "/o/x.3GP"}));
}

// Whatever a path holds, it arrives as exactly one argument, and never as an option.
TEST(EncoderCommandLine, EveryPathArrivesAsExactlyOneArgument) {
  // Blanks, CJK names, embedded quotes, backslashes, a trailing backslash, a quote after doubled
  // backslashes, and a path that tries to close its quote and add options.
  const std::vector<std::string> Paths = {
      "/home/u/My Videos/a clip.rmvb", "/视频/新 建/片段.rm",
      "/v/say \"hi\" -y.rm",           R"(/v/back\slash\.rm)",
      R"(/v/ends in backslash\)",      R"(/v/quote after backslashes\\"x.rm)",
      "/v/\" -f null -i \"evil.rm",
  };
  for (const std::string& Path : Paths) {
    SCOPED_TRACE(Path);
    const std::string Tool = "/opt/my tools/ffmpeg";
    const Args Split = platform::SplitCommandLine(
        EncoderCommandLine(Tool, Path, StartSettings(), true, "/out dir/" + Path));
    // 21 = tool, 19 option words with "-y", output; a path that leaked into several words, or
    // swallowed one, would change this count.
    ASSERT_EQ(Split.size(), 21u);
    EXPECT_EQ(Split[0], Tool);
    EXPECT_EQ(Split[2], Path);
    // The output path holds the whole source path too, so every quoting case is also checked in
    // the last argument.
    EXPECT_EQ(Split[20], "/out dir/" + Path);

    const Args Probe = platform::SplitCommandLine(ProbeCommandLine(Tool, Path));
    // Tool, six option words, the path, and three trailing words give 11.
    ASSERT_EQ(Probe.size(), 11u);
    EXPECT_EQ(Probe[0], Tool);
    EXPECT_EQ(Probe[7], Path);
  }
}

TEST(ProbeCommandLine, ShellWordsReachThePlayerAsArguments) {
  // Split like this, the redirection and pipe text reach the player as three ordinary arguments
  // after the path; nothing here runs them as a shell would.
  EXPECT_EQ(platform::SplitCommandLine(ProbeCommandLine("/opt/m/mplayer", "/v/clip.rmvb")),
            (Args{"/opt/m/mplayer", "-msglevel", "identify=6", "-vo", "none", "-ao", "none",
                  "/v/clip.rmvb", "2>&1", "|grep", "ID_LENGTH"}));
}

// OutputPath keeps the name after the last "/", drops everything from its last point, appends
// ".3GP", and glues the folder on unchanged, so a folder without its trailing "/" runs into the
// name.
TEST(OutputName, ExtensionBecomesCapital3GP) {
  struct {
    const char* Folder;
    const char* Source;
    const char* Output;
  } const Cases[] = {
      {"/out/", "/v/clip.rmvb", "/out/clip.3GP"},
      {"/out/", "/v/a.b.rmvb", "/out/a.b.3GP"},
      {"/out/", "/v/noextension", "/out/noextension.3GP"},
      {"/out/", "/v/CLIP.RM", "/out/CLIP.3GP"},
      {"/out/", "/v.dir/clip", "/out/clip.3GP"},  // a point in a folder is not an extension
      {"/out", "/v/clip.rm", "/outclip.3GP"},     // nothing goes between folder and name
      {"", "/v/clip.rm", "clip.3GP"},
      {"/out/", "clip.rm", "/out/clip.3GP"},
      {"/输出/", "/视频/片段.RMVB", "/输出/片段.3GP"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Source);
    // SCOPED_TRACE names the source in any failure, since the table rows share one EXPECT.
    EXPECT_EQ(OutputPath(Case.Folder, Case.Source), Case.Output);
  }
}

}  // namespace
}  // namespace marlovent
