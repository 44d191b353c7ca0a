/*
 * Picks the reason for a failed encoder run: the run's own error first, then the encoder's last
 * meaningful line searched from the end, else a text from the signal or exit code.
 */
#include "convert/RunVerdict.h"

#include "convert/Progress.h"

namespace marlovent {
namespace {

bool IsBlank(const std::string& Line) {
  return Line.find_first_not_of(" \t") == std::string::npos;
}

bool IsProgress(const std::string& Line) {
  return ScanMarker(Line).PairFound || StockTime(Line).has_value();
}

// ffmpeg closes most failures with this line; the reason stands before it.
bool IsGenericEnd(const std::string& Line) {
  return Line.rfind("Conversion failed!", 0) == 0;
}

std::string EndText(const std::optional<int>& ExitCode, const std::optional<int>& Signal) {
  if (Signal) return "编码器被信号 " + std::to_string(*Signal) + " 终止";
  if (!ExitCode) return "编码器没有正常结束";
  return "编码器退出代码 " + std::to_string(*ExitCode);
}

}  // namespace

std::optional<std::string> RunFailure(const std::optional<int>& ExitCode,
                                      const std::optional<int>& Signal, const std::string& RunError,
                                      const std::vector<std::string>& Lines) {
  // An absent exit code compares unequal to 0, so such a run counts as failed.
  if (ExitCode == 0 && RunError.empty()) return std::nullopt;
  if (!RunError.empty()) return RunError;
  for (auto Line = Lines.rbegin(); Line != Lines.rend(); ++Line) {
    if (IsBlank(*Line) || IsGenericEnd(*Line)) continue;
    // A progress line ends the search: the lines before it came before the encoder's final
    // progress.
    if (IsProgress(*Line)) break;
    return *Line;
  }
  return EndText(ExitCode, Signal);
}

}  // namespace marlovent
