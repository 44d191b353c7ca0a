// The duration probe's command line and the reading of the player's answer.
//
// The player (mplayer in identify mode) prints "ID_LENGTH=" and the source's length in
// seconds; the probe searches the collected output for it without regard to letter case.
// Where there is no player, or it gives no length, ffprobe (which comes with the encoder)
// measures instead and answers "duration=" and the seconds, read by the same rules.
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marlovent {

// The player's command line for FileName. Each path is one quoted argument, escaped so
// that a double quote or backslashes in it stay inside it.
std::string ProbeCommandLine(const std::string& PlayerPath, const std::string& FileName);

// ffprobe's command line for FileName, answering "duration=SECONDS" (or "duration=N/A").
std::string ProberCommandLine(const std::string& ProberPath, const std::string& FileName);

// What each tool's answer starts with, in lower case.
inline constexpr std::string_view PlayerAnswer = "id_length=";
inline constexpr std::string_view ProberAnswer = "duration=";

// Where the first Key (any letter case) starts in Output, or nothing.
std::optional<std::size_t> FindLengthAnswer(const std::string& Output,
                                            std::string_view Key = PlayerAnswer);

// The whole seconds of the answer found at Position: of the 20 characters behind Key, the
// digits and points up to a line end make the number, which is cut toward zero; 0 when
// there is none. Throws EConvertError when they make no number (two points, as in
// "1.2.3").
std::int32_t LengthAt(const std::string& Output, std::size_t Position,
                      std::string_view Key = PlayerAnswer);

// The length that the first answer in Output gives, in whole seconds (LengthAt); nothing
// when it gives no length: no answer, one that is not a number, or less than one second.
// Never throws.
std::optional<std::int32_t> LengthIn(const std::string& Output,
                                     std::string_view Key = PlayerAnswer);

}  // namespace marlovent
