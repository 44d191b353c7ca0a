/*
 * Turns seconds of progress into the window's texts: PercentOf gives the running entry's whole
 * percent, BatchShareDone weighs each batch entry by its length to get the share converted,
 * TimeLeft scales the elapsed time by that share, and ProgressText joins the percent with
 * ClockText of the time left.
 */
#include "convert/Reckoning.h"

#include <algorithm>
#include <cstdio>

namespace marlovent {
namespace {

// TimeLeft gives nothing below this share done or this much elapsed time.
constexpr double LeastShare = 0.01;
constexpr std::chrono::seconds LeastElapsed{5};

}  // namespace

std::optional<int> PercentOf(std::int32_t Position, std::int32_t Length) {
  if (Length <= 0) return std::nullopt;
  // Negative positions count as 0, and long long keeps Position × 100 from overflowing; Position
  // 75 of Length 200 gives 37.
  const long long Whole =
      static_cast<long long>(std::max<std::int32_t>(Position, 0)) * 100 / Length;
  return static_cast<int>(std::min<long long>(Whole, 100));
}

std::string ConvertingStatus(std::optional<int> Percent) {
  return Percent ? std::string("转换中 ") + std::to_string(*Percent) + "%" : "转换中";
}

std::string ClockText(std::chrono::seconds Time) {
  const long long Total = std::max<long long>(Time.count(), 0);
  const long long Hours = Total / 3600, Minutes = Total / 60 % 60, Seconds = Total % 60;
  char Text[48];
  if (Hours > 0) {
    std::snprintf(Text, sizeof Text, "%lld:%02lld:%02lld", Hours, Minutes, Seconds);
  } else {
    std::snprintf(Text, sizeof Text, "%lld:%02lld", Minutes, Seconds);
  }
  return Text;
}

std::optional<double> BatchShareDone(const std::vector<TReckonedEntry>& Entries) {
  double Known = 0;
  int KnownCount = 0;
  for (const TReckonedEntry& Entry : Entries) {
    if (Entry.Length <= 0) continue;
    Known += Entry.Length;
    ++KnownCount;
  }
  if (KnownCount == 0) return std::nullopt;
  // Lengths 100, 300 and 0 give a mean of 200, which then stands for the third entry.
  const double Mean = Known / KnownCount;
  double Total = 0, Converted = 0;
  for (const TReckonedEntry& Entry : Entries) {
    const double Length = Entry.Length > 0 ? Entry.Length : Mean;
    Total += Length;
    // A running entry of unknown length has no share to show until it has ended.
    if (Entry.Ended) {
      Converted += Length;
    } else if (Entry.Length > 0) {
      Converted += std::clamp<double>(Entry.Converted, 0, Length);
    }
  }
  return Converted / Total;
}

std::optional<std::chrono::seconds> TimeLeft(std::chrono::seconds Elapsed,
                                             std::optional<double> Done) {
  if (!Done || *Done < LeastShare || Elapsed < LeastElapsed) return std::nullopt;
  // Elapsed 60 s at share 0.25 gives 60 × 0.75 / 0.25 = 180 s, rounded to the nearest second
  // below.
  const double Left = static_cast<double>(Elapsed.count()) * (1 - *Done) / *Done;
  return std::chrono::seconds(static_cast<long long>(Left + 0.5));
}

std::string ProgressText(std::optional<int> Percent, std::optional<std::chrono::seconds> Left) {
  if (!Percent) return {};
  std::string Text = std::to_string(*Percent) + "%";
  if (Left) Text += "  剩余约 " + ClockText(*Left);
  return Text;
}

}  // namespace marlovent
