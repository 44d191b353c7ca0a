// How far a conversion is, in the texts the window shows: the running entry's percent, the time
// a batch still needs, and how long an entry took.
// Pure functions; any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace marlovent {

// The whole percent of Length that Position has reached, cut toward zero, 0 to 100; nothing
// when Length is 0 (nothing to reckon with).
std::optional<int> PercentOf(std::int32_t Position, std::int32_t Length);

// A running entry's status: "转换中 37%", or "转换中" alone without a percent.
std::string ConvertingStatus(std::optional<int> Percent);

// "1:23" (m:ss), and "1:02:03" (h:mm:ss) from an hour on.
std::string ClockText(std::chrono::seconds Time);

// One entry of a batch, for its reckoning: its length (0 when unknown), and how far it is.
struct TReckonedEntry {
  std::int32_t Length = 0;
  std::int32_t Converted = 0;  // seconds converted of a running entry
  bool Ended = false;          // it has run: it counts with its whole length
};

// The share of the batch converted so far (0 to 1), counting an entry whose length is 0 as the
// mean length of the others; nothing when no entry has a length.
std::optional<double> BatchShareDone(const std::vector<TReckonedEntry>& Entries);

// The time the batch still needs after Elapsed at the share Done: Elapsed × (1 − f) / f. Nothing
// until f has reached 1 % and 5 seconds have passed: before that it would be a made-up number.
std::optional<std::chrono::seconds> TimeLeft(std::chrono::seconds Elapsed,
                                             std::optional<double> Done);

// The progress bar's text: the percent, and the time left when there is one:
// "37%  剩余约 12:34". Empty without a percent.
std::string ProgressText(std::optional<int> Percent, std::optional<std::chrono::seconds> Left);

}  // namespace marlovent
